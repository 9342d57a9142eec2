// SPDX-License-Identifier: Apache-2.0
// Runs a program with an argument list (never through a shell) and collects
// its exit status and output.
#pragma once

#include <string>
#include <vector>

namespace morvane {

struct ProcessResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Runs argv[0], found on PATH, in a process group of its own, so that a
// Ctrl-C meant for the caller does not end it halfway. Throws
// std::runtime_error naming the program when it cannot be started.
ProcessResult run_process(const std::vector<std::string>& argv);

}  // namespace morvane
