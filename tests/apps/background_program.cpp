// SPDX-License-Identifier: Apache-2.0
// A program in the background, its standard error read through a pipe.
#include "background_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace morvane_test {

BackgroundProgram::BackgroundProgram(const std::string& program, const std::string& folder,
                                     const std::vector<std::string>& args) {
  // The pointers borrow the strings of `program` and `args`, which outlive the spawn call;
  // posix_spawn needs the null at the end.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Close-on-exec, so that no other child keeps the write end open and the
  // end of the stream means the end of this program.
  int pipe_ends[2];
  // On failure both members stay -1, so wait_for() returns false and wait() returns -1.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // The copy made by dup2 does not inherit close-on-exec, so it alone survives in the child.
  posix_spawn_file_actions_adddup2(&files, pipe_ends[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&files, folder.c_str());
  if (posix_spawn(&pid_, program.c_str(), &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&files);
  // While the parent held this end, reading would never reach the end of the stream.
  close(pipe_ends[1]);
  if (pid_ > 0)
    err_fd_ = pipe_ends[0];
  else
    close(pipe_ends[0]);
}

BackgroundProgram::~BackgroundProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (err_fd_ >= 0) close(err_fd_);
}

bool BackgroundProgram::read_more() {
  if (err_fd_ < 0) return false;
  char buffer[4096];
  ssize_t got;
  do {
    got = read(err_fd_, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  // End and error alike reset the descriptor, so later calls return false and the destructor does
  // not close it twice.
  if (got <= 0) {
    close(err_fd_);
    err_fd_ = -1;
    return false;
  }
  err_.append(buffer, static_cast<size_t>(got));
  return true;
}

bool BackgroundProgram::wait_for(const std::string& text) {
  // Searching all the text so far also finds words split between two reads.
  while (err_.find(text) == std::string::npos)
    if (!read_more()) return false;
  return true;
}

int BackgroundProgram::wait() {
  // Draining first keeps the child from blocking on a full pipe while the parent waits for it.
  while (read_more()) {
  }
  if (pid_ <= 0) return -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // The id may be reused once reaped, so the destructor must not signal it.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace morvane_test
