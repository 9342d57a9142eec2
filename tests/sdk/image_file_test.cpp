// SPDX-License-Identifier: Apache-2.0
// Files written atomically by exclusive creation, and frame numbers in
// file names.
#include <gmock/gmock.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Zy/Host/AtomicFile.h"
#include "Zy/Host/ImageFile.h"

namespace {

namespace fs = std::filesystem;
using namespace Zy::Host;
using ::testing::ElementsAre;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("morvane-atomic-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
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
  fs::path folder_;
};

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
  try {
    write_file_atomically((folder_ / "taken.png").string(), {'x'});
    FAIL() << "no error";
  } catch (const FileWriteError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write " + (folder_ / "taken.png").string() +
                                         ": it is a folder, not a regular file.");
  }
  EXPECT_THAT(names(), ElementsAre("taken.png"));
}

TEST(FrameFileName, FrameNumbersOfAnyWidth) {
  struct Case {
    std::string pattern;
    int frame;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"a.####.png", 7, "a.0007.png"},
      {"a.%04d.png", 7, "a.0007.png"},
      {"a.%d.png", 123, "a.123.png"},
      {"a.#.png", 123, "a.123.png"},
      {"a.####.png", -3, "a.-003.png"},
      {"a.%02d.png", INT_MIN, "a.-2147483648.png"},
      {"%%d #", 5, "%5 5"},
      {"50% off", 1, "50% off"},
      {"a.%x.png", 1, "a.%x.png"},
      {std::string(200, '#'), 42, std::string(198, '0') + "42"},
      {"f.%0200d", 42, "f." + std::string(198, '0') + "42"},
      {"f.%99999999999999999999d", 1, "f." + std::string(4095, '0') + "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern.substr(0, 40));
    EXPECT_EQ(frame_file_name(c.pattern, c.frame), c.name);
  }
  EXPECT_NE(frame_file_name(std::string(128, '#'), 1), frame_file_name(std::string(128, '#'), 2));
  EXPECT_FALSE(has_frame_number("still.png"));
  EXPECT_TRUE(has_frame_number("a.%0300d.png"));
}

}  // namespace
