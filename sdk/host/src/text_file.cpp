// SPDX-License-Identifier: Apache-2.0
// Reading whole text files, bounded and from regular files only.
#include "Zy/Host/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Zy::Host {

namespace {

constexpr size_t kChunkBytes = size_t{1} << 16;

class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() { ::close(fd_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

std::string size_text(uint64_t bytes) {
  return bytes % (uint64_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MB"
                                          : std::to_string(bytes) + " bytes";
}

}  // namespace

std::string read_text_file(const std::string& path, const std::string& what, uint64_t max_bytes) {
  auto fail = [&](const std::string& reason) {
    throw TextFileError("Cannot read the " + what + " " + path + ": " + reason + ".", reason);
  };
  auto check = [&](const struct stat& status) {
    if (S_ISDIR(status.st_mode)) fail("it is a folder");
    if (!S_ISREG(status.st_mode)) fail("it is not a regular file");
  };
  // Devices are not even opened (an open alone can act on one); then the
  // file is opened without waiting, so that a pipe put in its place cannot
  // hang the open, and what was opened is checked again.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) check(status);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fail(std::strerror(errno));
  const OpenFile file(fd);
  if (::fstat(fd, &status) != 0) fail(std::strerror(errno));
  check(status);
  const auto limit = "more than the " + size_text(max_bytes) + " a text file may have";
  if (static_cast<uint64_t>(status.st_size) > max_bytes)
    fail("it is " + std::to_string(status.st_size) + " bytes long, " + limit);
  std::string text;
  text.reserve(static_cast<size_t>(status.st_size));
  char chunk[kChunkBytes];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(std::strerror(errno));
    }
    if (got == 0) break;
    // Files whose size the system does not know in advance (and files that
    // grow while they are read) are bounded as they are read.
    if (text.size() + static_cast<size_t>(got) > max_bytes) fail("it holds " + limit);
    text.append(chunk, static_cast<size_t>(got));
  }
  return text;
}

}  // namespace Zy::Host
