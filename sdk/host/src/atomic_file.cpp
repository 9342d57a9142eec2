// SPDX-License-Identifier: Apache-2.0
// Atomic, checked file writes, and the check that a file could be written.
#include "Zy/Host/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace Zy::Host {

namespace fs = std::filesystem;

namespace {

// The longest name of one folder entry on the file systems we write to.
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kChunkBytes = size_t{1} << 20;

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
  throw FileWriteError("Cannot write " + path + ": " + reason + ".");
}

std::string system_reason(int error) {
  return std::strerror(error);
}

// A file under a fresh name beside `target`, hidden and with the target's
// extension, made by exclusive creation so that no other process (even one
// with the same pid in another container) can write the same file.
int create_temporary(const fs::path& target, fs::path& temp) {
  std::random_device entropy;
  std::mt19937_64 pick((static_cast<uint64_t>(entropy()) << 32) ^ entropy());
  const char* const letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string tag(8, 'x');
    for (char& c : tag) c = letters[pick() % 36];
    temp = target.parent_path() /
           ("." + target.stem().string() + ".part-" + tag + target.extension().string());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void write_all(int fd, const unsigned char* data, size_t size, const WriteCheckpoint& checkpoint,
               const std::string& path) {
  while (size > 0) {
    if (checkpoint) checkpoint();
    const ssize_t wrote = ::write(fd, data, std::min(size, kChunkBytes));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      fail(path, system_reason(errno));
    }
    if (wrote == 0) fail(path, "the system accepted no more bytes");
    data += wrote;
    size -= static_cast<size_t>(wrote);
  }
}

// The folder entry of the target is durable only once its folder is flushed
// too; file systems that cannot flush a folder say EINVAL, which is no fault.
void flush_folder(const fs::path& folder, const std::string& path) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const int flushed = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (flushed != 0 && error != EINVAL) fail(path, system_reason(error));
}

}  // namespace

void write_file_atomically(const std::string& path, const std::vector<unsigned char>& bytes,
                           const WriteCheckpoint& checkpoint) {
  const fs::path target(path);
  std::error_code ec;
  if (!target.parent_path().empty()) fs::create_directories(target.parent_path(), ec);
  if (ec)
    fail(path, "the folder " + target.parent_path().string() + " cannot be made: " + ec.message());
  fs::path temp;
  const int fd = create_temporary(target, temp);
  if (fd < 0) fail(path, system_reason(errno));
  bool open = true;
  try {
    write_all(fd, bytes.data(), bytes.size(), checkpoint, path);
    if (checkpoint) checkpoint();
    if (::fsync(fd) != 0) fail(path, system_reason(errno));
    open = false;
    if (::close(fd) != 0) fail(path, system_reason(errno));
    if (checkpoint) checkpoint();
    if (::rename(temp.c_str(), target.c_str()) != 0) fail(path, system_reason(errno));
  } catch (...) {
    if (open) ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  flush_folder(target.parent_path(), path);
}

void check_output_folder(const std::string& path) {
  const fs::path target(path);
  if (target.filename().string().size() > kMaxNameBytes)
    fail(path, "its name is longer than the " + std::to_string(kMaxNameBytes) +
                   " bytes a file name may have");
  std::error_code ec;
  if (fs::is_directory(target, ec)) fail(path, "it is a folder");
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  fs::path existing = folder;
  while (!fs::exists(existing, ec) && existing.has_relative_path() &&
         existing != existing.parent_path())
    existing = existing.parent_path().empty() ? fs::path(".") : existing.parent_path();
  if (!fs::is_directory(existing, ec)) fail(path, existing.string() + " is not a folder");
  if (existing == folder) {
    // An existing folder is tried for real: permissions, read-only and full
    // file systems all show when a file is made.
    fs::path probe;
    const int fd = create_temporary(target, probe);
    if (fd < 0)
      fail(path, "the folder " + folder.string() + " takes no new file: " + system_reason(errno));
    ::close(fd);
    ::unlink(probe.c_str());
  } else if (::access(existing.c_str(), W_OK | X_OK) != 0) {
    fail(path, "the folder " + existing.string() + " takes no new folder: " + system_reason(errno));
  }
}

}  // namespace Zy::Host
