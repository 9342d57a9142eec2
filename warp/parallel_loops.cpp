// SPDX-License-Identifier: Apache-2.0
// The parallel loops on TBB, or on plain threads under ThreadSanitizer.
#include "warp/parallel_loops.h"

#if defined(__SANITIZE_THREAD__)
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#else
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>
#endif

namespace Zy::Math {

#if defined(__SANITIZE_THREAD__)

void parallel_for_each(size_t first, size_t last, const std::function<void(size_t)>& body) {
  if (first >= last) return;
  // No more threads than indices, so 3 indices on 8 cores use 3; hardware_concurrency may return
  // 0, hence the lower limit of 1.
  const size_t threads =
      std::min<size_t>(last - first, std::max(1u, std::thread::hardware_concurrency()));
  std::atomic<size_t> next{first};
  std::exception_ptr error;
  std::mutex error_lock;
  const auto work = [&] {
    // The atomic increment hands each index to one thread, and a thread with short bodies simply
    // takes more.
    for (size_t i = next++; i < last; i = next++) {
      try {
        body(i);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(error_lock);
        if (!error) error = std::current_exception();
        // Makes the other threads stop once their current body ends; only the first exception is
        // kept.
        next = last;
      }
    }
  };
  std::vector<std::thread> helpers;
  // Counts from 1 because the calling thread works too.
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& t : helpers) t.join();
  // Rethrown only after the joins, as the helpers use this function's locals.
  if (error) std::rethrow_exception(error);
}

void run_together(const std::vector<std::function<void()>>& tasks) {
  parallel_for_each(0, tasks.size(), [&](size_t t) { tasks[t](); });
}

#else

void parallel_for_each(size_t first, size_t last, const std::function<void(size_t)>& body) {
  tbb::parallel_for(first, last, [&](size_t i) { body(i); });
}

void run_together(const std::vector<std::function<void()>>& tasks) {
  tbb::task_group group;
  for (const std::function<void()>& task : tasks) group.run(task);
  // The group must be waited for before it is destroyed.
  group.wait();
}

#endif

}  // namespace Zy::Math
