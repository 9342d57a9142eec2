// SPDX-License-Identifier: Apache-2.0
// The one writer of the program's files: written atomically by exclusive
// creation, never over a folder, a device or a pipe, through symbolic links
// to the files they lead to, keeping the replaced file's mode.
#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "Zy/Host/AtomicFile.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace Zy::Host;
using ::testing::ElementsAre;

class AtomicFileTest : public test::ScratchFolderTest {
 protected:
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }
  std::string contents(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// The message with which the writer refuses `path`, or "written".
std::string refusal(const fs::path& path) {
  try {
    write_file_atomically(path.string(), {'n', 'e', 'w'});
  } catch (const FileWriteError& e) {
    return e.what();
  }
  return "written";
}

TEST_F(AtomicFileTest, WritersOfOneFileAtOnceNeverMixTheirBytes) {
  // Temporary names made from the process id would be shared by these
  // threads, and their bytes would interleave in one temporary file.
  const std::string target = (folder_ / "frame.png").string();
  constexpr size_t kSize = 3 << 20;  // several chunks each
  std::vector<std::thread> writers;
  for (int t = 0; t < 6; ++t)
    writers.emplace_back([&target, t] {
      const std::vector<unsigned char> bytes(kSize, static_cast<unsigned char>('a' + t));
      for (int i = 0; i < 4; ++i) write_file_atomically(target, bytes);
    });
  for (std::thread& w : writers) w.join();
  EXPECT_THAT(names(), ElementsAre("frame.png"));
  const std::string written = contents("frame.png");
  ASSERT_EQ(written.size(), kSize);
  EXPECT_EQ(written.find_first_not_of(written[0]), std::string::npos) << "mixed bytes";
}

TEST_F(AtomicFileTest, AnAbandonedWriteLeavesTheOldFileAndNoTemporary) {
  const std::string target = (folder_ / "frame.exr").string();
  write_file_atomically(target, {'o', 'l', 'd'});
  int steps = 0;
  const std::vector<unsigned char> bytes(5 << 20, 'n');
  EXPECT_THROW(write_file_atomically(target, bytes,
                                     [&steps] {
                                       if (++steps == 3) throw std::runtime_error("stop");
                                     }),
               std::runtime_error);
  EXPECT_EQ(steps, 3);
  EXPECT_THAT(names(), ElementsAre("frame.exr"));
  EXPECT_EQ(contents("frame.exr"), "old");
}

TEST_F(AtomicFileTest, AFailedWriteNamesTheFinalFileAndTheReason) {
  fs::create_directory(folder_ / "taken.png");  // a folder where the file would go
  EXPECT_EQ(refusal(folder_ / "taken.png"),
            "Cannot write " + path("taken.png") + ": it is a folder, not a regular file.");
  EXPECT_THAT(names(), ElementsAre("taken.png"));
}

mode_t mode_of(const fs::path& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status.st_mode;
}

// A special file of each kind a write must not replace; false when this
// process may not make one (a device needs privileges).
bool make_special(const fs::path& path, const std::string& kind) {
  if (kind == "a folder") return fs::create_directory(path);
  if (kind == "a pipe") return mkfifo(path.c_str(), 0644) == 0;
  if (kind == "a device") return mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.string().copy(address.sun_path, sizeof address.sun_path - 1);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

TEST_F(AtomicFileTest, AFolderADeviceAPipeOrASocketIsRefusedAndLeftAsItWas) {
  for (const std::string kind : {"a folder", "a device", "a pipe", "a socket"}) {
    SCOPED_TRACE(kind);
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "sub");
    const fs::path target = folder_ / "target.zy", link = folder_ / "sub" / "link.zy";
    if (!make_special(target, kind)) {
      EXPECT_EQ(kind, "a device") << "only a device may need privileges to make";
      continue;
    }
    const mode_t before = mode_of(target);
    fs::create_symlink("../target.zy", link);
    for (const fs::path& named : {target, link}) {
      const std::string expected =
          named == target
              ? "Cannot write " + target.string() + ": it is " + kind + ", not a regular file."
              : "Cannot write " + link.string() + ": its symbolic link leads to " +
                    (folder_ / "sub" / "../target.zy").string() + ", which is " + kind +
                    ", not a regular file.";
      EXPECT_EQ(refusal(named), expected);
      EXPECT_THROW(check_output_file(named.string()), FileWriteError);
      EXPECT_THROW(check_output_folder(named.string()), FileWriteError);
    }
    EXPECT_EQ(mode_of(target), before) << "the target was replaced";
    EXPECT_TRUE(S_ISLNK(mode_of(link)));
    EXPECT_THAT(names(), ElementsAre("sub", "target.zy")) << "a temporary file was left";
  }
}

TEST_F(AtomicFileTest, ALinkStaysALinkAndTheFileItLeadsToIsWritten) {
  fs::create_directories(folder_ / "real");
  fs::create_directories(folder_ / "links");
  { std::ofstream(folder_ / "real" / "script.zy") << "old"; }
  // A chain of two links, the first relative to its own folder.
  fs::create_symlink(folder_ / "real" / "script.zy", folder_ / "links" / "second.zy");
  fs::create_symlink("second.zy", folder_ / "links" / "first.zy");
  write_file_atomically((folder_ / "links" / "first.zy").string(), {'n', 'e', 'w'});
  EXPECT_TRUE(S_ISLNK(mode_of(folder_ / "links" / "first.zy")));
  EXPECT_TRUE(S_ISLNK(mode_of(folder_ / "links" / "second.zy")));
  EXPECT_EQ(fs::read_symlink(folder_ / "links" / "first.zy"), "second.zy");
  EXPECT_EQ(contents("real/script.zy"), "new");
  EXPECT_EQ(fs::directory_iterator(folder_ / "real")->path().filename(), "script.zy");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "real"), {}), 1) << "a temporary left";

  // A link to a file not yet there makes it where the link leads.
  fs::create_symlink("../real/new.zy", folder_ / "links" / "dangling.zy");
  write_file_atomically((folder_ / "links" / "dangling.zy").string(), {'x'});
  EXPECT_EQ(contents("real/new.zy"), "x");
  EXPECT_TRUE(S_ISLNK(mode_of(folder_ / "links" / "dangling.zy")));

  // Links in a loop are refused.
  fs::create_symlink("loop-b.zy", folder_ / "loop-a.zy");
  fs::create_symlink("loop-a.zy", folder_ / "loop-b.zy");
  EXPECT_EQ(refusal(folder_ / "loop-a.zy"),
            "Cannot write " + path("loop-a.zy") +
                ": its symbolic links form a loop or a chain too long.");
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsModeAndANewOneTakesTheUmask) {
  struct Case {
    const char* name;
    mode_t mode;
  };
  for (const Case& c : {Case{"private.zy", 0600}, Case{"shared.zy", 0664}, Case{"odd.zy", 0751}}) {
    SCOPED_TRACE(c.name);
    { std::ofstream(folder_ / c.name) << "old"; }
    fs::permissions(folder_ / c.name, static_cast<fs::perms>(c.mode));
    write_file_atomically((folder_ / c.name).string(), {'n', 'e', 'w'});
    EXPECT_EQ(mode_of(folder_ / c.name) & 07777, c.mode);
    EXPECT_EQ(contents(c.name), "new");
  }
  // Through a link, the mode of the file it leads to.
  fs::create_symlink("private.zy", folder_ / "link.zy");
  write_file_atomically((folder_ / "link.zy").string(), {'l'});
  EXPECT_EQ(mode_of(folder_ / "private.zy") & 07777, 0600u);

  const mode_t mask = umask(022);
  umask(mask);
  write_file_atomically((folder_ / "fresh.zy").string(), {'f'});
  EXPECT_EQ(mode_of(folder_ / "fresh.zy") & 07777, 0666u & ~mask);
}

TEST_F(AtomicFileTest, ANameThatNearlyFillsAFolderEntryIsWritten) {
  // The temporary name is longer than the target's, and must still fit.
  const std::string name = std::string(251, 'n') + ".exr";
  write_file_atomically((folder_ / name).string(), {'x'});
  EXPECT_THAT(names(), ElementsAre(name));
}

}  // namespace
