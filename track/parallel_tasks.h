// SPDX-License-Identifier: Apache-2.0
// Inside the tracker: a handful of independent tasks (the curves of a frame)
// run at once on plain threads. Each frame has only a few, each large, so a
// thread apiece costs nothing that matters, and ThreadSanitizer follows plain
// threads fully, where it cannot see inside TBB's scheduler.
#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Zarn::Morvane {

// Calls task(i) for every i in [0, count), on up to one thread per core,
// and hands on the first exception that a task raised.
template <class Task>
void run_parallel(int count, const Task& task) {
  const int threads =
      std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::max(count, 1));
  std::atomic<int> next{0};
  std::exception_ptr error;
  std::mutex error_lock;
  auto work = [&] {
    for (int i = next++; i < count; i = next++) {
      try {
        task(i);
      } catch (...) {
        std::lock_guard<std::mutex> hold(error_lock);
        if (!error) error = std::current_exception();
        next = count;
      }
    }
  };
  std::vector<std::thread> helpers;
  for (int i = 1; i < threads; ++i) helpers.emplace_back(work);
  work();
  for (std::thread& t : helpers) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace Zarn::Morvane
