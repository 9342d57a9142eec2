// SPDX-License-Identifier: Apache-2.0
// Test support: a program started in the background whose standard error the
// test reads through a pipe of its own, so that the test waits on what the
// program says or on its end, never on time, and no two runs share a file.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace morvane_test {

class BackgroundProgram {
 public:
  // Starts `program ARGS` in `folder`, its standard output on /dev/null.
  BackgroundProgram(const std::string& program, const std::string& folder,
                    const std::vector<std::string>& args);
  // Stops the program by its process id if it still runs, however the test ends.
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // The process id, or -1 when the program could not be started or has been waited for.
  pid_t pid() const { return pid_; }
  // Reads standard error until it holds `text` (true) or until the stream
  // ends, which it does when the program ends (false).
  bool wait_for(const std::string& text);
  // Reads standard error to its end, then waits for the program to end;
  // returns its exit status, or -1 when a signal ended it.
  int wait();
  // Everything read from standard error so far.
  const std::string& err() const { return err_; }

 private:
  // Appends what the pipe holds; false once the stream has ended.
  bool read_more();

  pid_t pid_ = -1;
  int err_fd_ = -1;
  std::string err_;
};

}  // namespace morvane_test
