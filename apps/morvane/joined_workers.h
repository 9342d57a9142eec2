// SPDX-License-Identifier: Apache-2.0
// A command run with the thread pool's workers joined before it returns.
// Left alone, the workers are told to stop only as the process exits and
// are still ending while the exit handlers run; LeakSanitizer's scan at exit
// then crashed now and then (1 to 4 runs in 192 of `morvane new --suggest`
// under load, none with the workers joined). The process ends with one thread.
#pragma once

#include <tbb/global_control.h>

#include <new>

namespace morvane {

template <class Request>
using Command = int (*)(const Request&);

template <class Request, Command<Request> run>
int with_workers_joined(const Request& request) {
  tbb::task_scheduler_handle workers{tbb::attach{}};
  const int status = run(request);
  // Fails only while another thread still uses the pool; the process then
  // ends as it did before.
  tbb::finalize(workers, std::nothrow);
  return status;
}

}  // namespace morvane
