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
// As many links as the system itself follows before it calls them a loop.
constexpr int kMaxLinks = 40;

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
  throw FileWriteError("Cannot write " + path + ": " + reason + ".");
}

std::string system_reason(int error) {
  return std::strerror(error);
}

// What a file that is not a regular one is, for messages; empty for a regular file.
std::string special_kind(mode_t mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

// The file a write of `path` replaces, with what is there now.
struct Target {
  fs::path file;        // `path`, or the file its symbolic links lead to
  bool exists = false;  // and then `status` is its own
  struct stat status {};
};

// Follows `path`'s symbolic links, link after link, so that the rename
// replaces the file they lead to and every link stays a link; and refuses a
// target that exists and is not a regular file: a rename over a device, a
// folder or a pipe would replace it with a regular file.
Target write_target(const std::string& path) {
  Target target;
  target.file = path;
  for (int links = 0;; ++links) {
    if (::lstat(target.file.c_str(), &target.status) != 0) {
      // A missing file, or a folder on its way that is none (which the
      // folder checks name), is a new file.
      if (errno != ENOENT && errno != ENOTDIR) fail(path, system_reason(errno));
      return target;
    }
    if (!S_ISLNK(target.status.st_mode)) break;
    if (links == kMaxLinks) fail(path, "its symbolic links form a loop or a chain too long");
    std::error_code ec;
    const fs::path next = fs::read_symlink(target.file, ec);
    if (ec) fail(path, "its symbolic link cannot be read: " + ec.message());
    target.file = next.is_absolute() ? next : target.file.parent_path() / next;
  }
  target.exists = true;
  const std::string kind = special_kind(target.status.st_mode);
  if (!kind.empty()) {
    if (target.file == fs::path(path)) fail(path, "it is " + kind + ", not a regular file");
    fail(path, "its symbolic link leads to " + target.file.string() + ", which is " + kind +
                   ", not a regular file");
  }
  return target;
}

// A file under a fresh name beside `target`, hidden and with the target's
// extension, made by exclusive creation so that no other process (even one
// with the same pid in another container) can write the same file.
int create_temporary(const fs::path& target, fs::path& temp) {
  std::random_device entropy;
  std::mt19937_64 pick((static_cast<uint64_t>(entropy()) << 32) ^ entropy());
  const char* const letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::string extension = target.extension().string();
  std::string stem = target.stem().string();
  // A target whose name nearly fills a folder entry still gets a temporary name that fits.
  const size_t fixed = 1 + 6 + 8 + extension.size();  // ".", ".part-", the tag
  if (fixed < kMaxNameBytes && stem.size() > kMaxNameBytes - fixed)
    stem.resize(kMaxNameBytes - fixed);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string tag(8, 'x');
    for (char& c : tag) c = letters[pick() % 36];
    temp = target.parent_path() / ("." + stem + ".part-" + tag + extension);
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

// The replaced file's owner and mode go to its replacement: a private file
// stays private. An owner the process may not give (it is not root) stays
// the process's, as with any new file.
void keep_owner_and_mode(int fd, const Target& target, const std::string& path) {
  if (!target.exists) return;
  const struct stat& was = target.status;
  if (was.st_uid != ::geteuid() || was.st_gid != ::getegid())
    static_cast<void>(::fchown(fd, was.st_uid, was.st_gid));
  if (::fchmod(fd, was.st_mode & 07777) != 0) fail(path, system_reason(errno));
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
  const Target target = write_target(path);
  const fs::path folder = target.file.parent_path();
  std::error_code ec;
  if (!folder.empty()) fs::create_directories(folder, ec);
  if (ec) fail(path, "the folder " + folder.string() + " cannot be made: " + ec.message());
  fs::path temp;
  const int fd = create_temporary(target.file, temp);
  if (fd < 0) fail(path, system_reason(errno));
  bool open = true;
  try {
    write_all(fd, bytes.data(), bytes.size(), checkpoint, path);
    if (checkpoint) checkpoint();
    keep_owner_and_mode(fd, target, path);
    if (::fsync(fd) != 0) fail(path, system_reason(errno));
    open = false;
    if (::close(fd) != 0) fail(path, system_reason(errno));
    if (checkpoint) checkpoint();
    if (::rename(temp.c_str(), target.file.c_str()) != 0) fail(path, system_reason(errno));
  } catch (...) {
    if (open) ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  flush_folder(folder, path);
}

void check_output_file(const std::string& path) {
  write_target(path);
}

void check_output_folder(const std::string& path) {
  const fs::path given(path);
  if (given.filename().string().size() > kMaxNameBytes)
    fail(path, "its name is longer than the " + std::to_string(kMaxNameBytes) +
                   " bytes a file name may have");
  const fs::path target = write_target(path).file;
  std::error_code ec;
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
