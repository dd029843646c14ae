#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test, in this order: the format check,
# the release build (scripts/build.sh), the AddressSanitizer+UndefinedBehaviorSanitizer build, the
# fuzz build, the tests under the sanitizers (all but the end-to-end ones), the fuzz targets
# (FUZZ_SECONDS each, 30 by default) and every test of the release build. The release and
# sanitizer builds treat warnings as errors; the tests run in a fresh home, which must stay empty.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/setup.sh

# The tests run in a fresh home, without the caller's XDG folders or D-Bus session, and must leave
# it as they found it: no test may write a user's home.
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
in_test_home() {
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR \
    -u DBUS_SESSION_BUS_ADDRESS HOME="$test_home" "$@"
  local left
  left=$(find "$test_home" -mindepth 1)
  if [ -n "$left" ]; then
    printf 'The tests wrote into the home:\n%s\n' "$left" >&2
    return 1
  fi
}

echo "== format"
# Every C++ file of the tree must be as clang-format writes it.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h'
else
  find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 clang-format --dry-run -Werror

echo "== release build"
bash scripts/build.sh

echo "== sanitizer build"
# Each test program runs as one test here: a process per case costs twice the time under the
# sanitizers. The release build runs each case alone.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_WERROR=ON -DORV_SANITIZE=ON \
  -DORV_BENCH=OFF -DORV_TEST_EACH_CASE=OFF >/dev/null
cmake --build build/asan -j "$jobs"

echo "== fuzz build"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DORV_FUZZ=ON -DORV_TESTS=OFF -DORV_BENCH=OFF -DORV_GUI=OFF >/dev/null
cmake --build build/fuzz -j "$jobs"

echo "== sanitizer tests"
# The end-to-end runs drive real windows with timed input: they run once, in the release build.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  in_test_home ctest --test-dir build/asan --output-on-failure -j "$jobs" -E '^e2e_'

echo "== fuzzing"
bash scripts/fuzz.sh build/fuzz "${FUZZ_SECONDS:-30}"

echo "== tests"
in_test_home ctest --test-dir build/release --output-on-failure -j "$jobs"
