#!/usr/bin/env bash
# Installs what is missing and builds the release configuration in build/release: the three
# programs in build/release/bin, the tests and the benchmarks. The test command builds through
# this script too, so the two never configure build/release differently.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_WERROR=ON >/dev/null
cmake --build build/release -j "$(nproc)"
