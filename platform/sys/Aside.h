// Work run beside the caller's own: on a thread of its own where one can be had, else when its
// result is asked for.
#pragma once

#include <future>
#include <system_error>
#include <utility>

template <typename F>
auto RunAside(F f) -> std::future<decltype(f())> {
  try {
    return std::async(std::launch::async, f);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(f));
  }
}
