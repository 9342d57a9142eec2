// SPDX-License-Identifier: Apache-2.0
// A viewer's work on a thread of its own.
#include "view_background_run.h"

#include <exception>

namespace morvane {

BackgroundRun::BackgroundRun(std::function<void()> work, std::function<void()> wake)
    : thread_([this, work = std::move(work), wake = std::move(wake)] {
        try {
          work();
        } catch (const std::exception& e) {
          error_ = e.what();
        }
        finished_ = true;
        wake();
      }) {}

BackgroundRun::~BackgroundRun() {
  thread_.join();
}

}  // namespace morvane
