// SPDX-License-Identifier: Apache-2.0
// Internal: rows of an area computed in parallel, on TBB's workers.
//
// libtbb is not built with ThreadSanitizer, so it cannot see how work is
// handed to a worker inside the library and reports TBB's own task records
// as races. Under ThreadSanitizer the rows therefore run on plain threads,
// as many as the current task arena allows, which it follows fully; the
// rows' own code, and so what the sanitizer checks, is the same.
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#if defined(__SANITIZE_THREAD__)
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>
#endif

namespace Zy::Image::detail {

// Calls body(first, end) for chunks of [begin, end), one row or more each,
// and hands on the first exception that a chunk raised.
template <class Body>
void parallel_rows(int begin, int end, const Body& body) {
#if defined(__SANITIZE_THREAD__)
  const int threads = std::clamp(end - begin, 1, tbb::this_task_arena::max_concurrency());
  std::atomic<int> next{begin};
  std::exception_ptr error;
  std::mutex error_lock;
  auto work = [&] {
    for (int y = next++; y < end; y = next++) {
      try {
        body(y, y + 1);
      } catch (...) {
        std::lock_guard<std::mutex> hold(error_lock);
        if (!error) error = std::current_exception();
        next = end;
      }
    }
  };
  std::vector<std::thread> helpers;
  for (int i = 1; i < threads; ++i) helpers.emplace_back(work);
  work();
  for (std::thread& t : helpers) t.join();
  if (error) std::rethrow_exception(error);
#else
  tbb::parallel_for(
      tbb::blocked_range<int>(begin, end, 1),
      [&body](const tbb::blocked_range<int>& rows) { body(rows.begin(), rows.end()); });
#endif
}

}  // namespace Zy::Image::detail
