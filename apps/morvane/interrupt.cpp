// SPDX-License-Identifier: Apache-2.0
// Interruption by SIGINT and SIGTERM.
#include "interrupt.h"

#include <signal.h>

#include <atomic>

namespace morvane {

namespace {

// A signal handler can only reach process-wide state, and signals are
// process-wide themselves; a lock-free atomic is safe to set from one.
std::atomic<int> noted_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

struct sigaction previous_int, previous_term;

std::string name_of(int signal) {
  return signal == SIGINT    ? "SIGINT"
         : signal == SIGTERM ? "SIGTERM"
                             : "signal " + std::to_string(signal);
}

extern "C" void note_signal(int signal) {
  int none = 0;
  noted_signal.compare_exchange_strong(none, signal);  // the first signal is the one reported
}

}  // namespace

InterruptGuard::InterruptGuard() {
  noted_signal = 0;
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // reads and writes in progress go on; checkpoints stop them
  sigaction(SIGINT, &action, &previous_int);
  sigaction(SIGTERM, &action, &previous_term);
}

InterruptGuard::~InterruptGuard() {
  sigaction(SIGINT, &previous_int, nullptr);
  sigaction(SIGTERM, &previous_term, nullptr);
  // A checkpoint after the guard, such as a render on another thread of a
  // program that goes on, is not stopped by a signal that this guard noted.
  noted_signal = 0;
}

int interrupt_signal() {
  return noted_signal.load();
}

Interrupted::Interrupted(int signal)
    : std::runtime_error("interrupted by " + name_of(signal)), signal_(signal) {}

std::string Interrupted::signal_name() const {
  return name_of(signal_);
}

void throw_if_interrupted() {
  if (const int signal = noted_signal.load()) throw Interrupted(signal);
}

}  // namespace morvane
