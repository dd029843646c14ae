// Work run beside the caller's own: on a thread of its own where one can be had, else when its
// result is asked for.
#pragma once

#include <sched.h>

#include <future>
#include <system_error>
#include <thread>
#include <utility>

// The processors this process may run on (fewer than the machine has when it is pinned).
inline unsigned UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return unsigned(CPU_COUNT(&set));
  const unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

template <typename F>
auto RunAside(F f) -> std::future<decltype(f())> {
  try {
    return std::async(std::launch::async, f);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(f));
  }
}
