// SPDX-License-Identifier: Apache-2.0
// Work of `morvane view` on a thread of its own, so that the window keeps
// drawing and taking input meanwhile: whether it has ended, and what stopped
// it if it threw.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace morvane {

class BackgroundRun {
 public:
  // Starts `work` at once; `wake` is called from its thread when it ends.
  BackgroundRun(std::function<void()> work, std::function<void()> wake);
  // Waits for the thread.
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  bool finished() const { return finished_; }
  // Once finished: what the exception that stopped the work said, or empty.
  const std::string& error() const { return error_; }

 private:
  std::atomic<bool> finished_{false};
  std::string error_;  // written by the thread before finished_
  std::thread thread_;
};

}  // namespace morvane
