// SPDX-License-Identifier: Apache-2.0
// Interruption by SIGINT and SIGTERM for the morvane commands. A signal is
// only noted; the command stops at its next checkpoint, where the code in
// progress can remove its temporary files and leave what it finished.
#pragma once

#include <stdexcept>
#include <string>

namespace morvane {

// Notes SIGINT and SIGTERM while it lives (instead of ending the process)
// and puts the previous handlers back when it goes. One at a time.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// The signal noted since the guard was made, or 0 (also once it is gone).
int interrupt_signal();

// What a checkpoint throws once a signal was noted.
class Interrupted : public std::runtime_error {
 public:
  explicit Interrupted(int signal);
  int signal() const { return signal_; }
  // The status a shell gives a process that the signal ended: 128 + signal.
  int exit_status() const { return 128 + signal_; }
  // "SIGINT" or "SIGTERM".
  std::string signal_name() const;

 private:
  int signal_;
};

// A checkpoint: throws Interrupted when a signal was noted. Safe on any thread.
void throw_if_interrupted();

}  // namespace morvane
