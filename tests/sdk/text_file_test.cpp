// SPDX-License-Identifier: Apache-2.0
// The one reader of text files: whole regular files, bounded; folders,
// devices, pipes and sockets refused at once, naming the file.
#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Zy/Host/TextFile.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace Zy::Host;

using TextFileTest = test::ScratchFolderTest;

std::string refusal(const std::string& path, uint64_t max_bytes = kMaxTextFileBytes) {
  try {
    read_text_file(path, "events file", max_bytes);
  } catch (const TextFileError& e) {
    return e.what();
  }
  return "read";
}

TEST_F(TextFileTest, ReadsEveryByteOfARegularFile) {
  const std::string text("line 1\r\nline 2\n\0 after a zero byte\n", 36);
  std::ofstream(path("a.txt"), std::ios::binary) << text;
  EXPECT_EQ(read_text_file(path("a.txt"), "script"), text);
  std::ofstream(path("empty.txt"), std::ios::binary).flush();
  EXPECT_EQ(read_text_file(path("empty.txt"), "script"), "");
  // A file of the system whose size is not known until it is read.
  EXPECT_THAT(read_text_file("/proc/self/status", "status"), ::testing::HasSubstr("Pid:"));
}

TEST_F(TextFileTest, WhatIsNotARegularFileOfBoundedSizeIsRefusedAtOnce) {
  fs::create_directory(path("folder"));
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0);  // no writer: an open that waits would hang
  const int socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path("socket").copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Just over the bound, without taking the disk: a sparse file.
  { std::ofstream(path("huge.txt")).flush(); }
  fs::resize_file(path("huge.txt"), kMaxTextFileBytes + 1);
  std::ofstream(path("ten.txt")) << "0123456789";

  const std::string prefix = "Cannot read the events file ";
  struct Case {
    std::string path, message;
    uint64_t max_bytes = kMaxTextFileBytes;
  };
  const std::vector<Case> cases = {
      {path("folder"), prefix + path("folder") + ": it is a folder."},
      {"/dev/zero", prefix + "/dev/zero: it is not a regular file."},
      {path("pipe"), prefix + path("pipe") + ": it is not a regular file."},
      {path("socket"), prefix + path("socket") + ": it is not a regular file."},
      {path("missing"), prefix + path("missing") + ": No such file or directory."},
      {path("huge.txt"), prefix + path("huge.txt") + ": it is 268435457 bytes long, more than " +
                             "the 256 MB a text file may have."},
      {path("ten.txt"),
       prefix + path("ten.txt") + ": it is 10 bytes long, more than the 9 " +
           "bytes a text file may have.",
       9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(refusal(c.path, c.max_bytes), c.message);
  }
  close(socket_fd);
  EXPECT_EQ(refusal(path("ten.txt"), 10), "read");
}

}  // namespace
