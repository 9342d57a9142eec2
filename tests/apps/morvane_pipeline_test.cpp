// SPDX-License-Identifier: Apache-2.0
// `morvane render` over sequences: frames read ahead and written behind give
// the files that frame-by-frame renders give, inputs the mode does not show
// are never read, a failed read stops the render cleanly, and a signal in the
// middle leaves the finished frames and nothing else.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "program_runner.h"

extern char** environ;

namespace morvane_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using namespace Zy::Host;

using PipelineTest = ProgramTest;

const std::vector<std::pair<double, double>> kQuad = {{10, 10}, {50, 12}, {48, 40}, {12, 38}};

std::vector<std::pair<double, double>> moved(std::vector<std::pair<double, double>> points,
                                             double dx, double dy) {
  for (auto& [x, y] : points) x += dx, y += dy;
  return points;
}

std::string morph(const std::string& a, const std::string& b, const std::string& knobs) {
  return "Read { name A file " + a + " }\nRead { name B file " + b +
         " }\nMorvane { name M inputs {A B}\n srcgrid {" + curve_text(kQuad) + "}\n dstgrid {" +
         curve_text(moved(kQuad, 4, -3)) + "}\n " + knobs + "\n}\n";
}

// The file cut after its header: it opens, but its pixels cannot be read.
void truncate_after_header(const std::string& path) {
  std::filesystem::resize_file(path, 400);
}

TEST_F(PipelineTest, ASequenceInOneRunGivesTheFilesOfRunsFrameByFrame) {
  for (int f = 1; f <= 4; ++f) {
    write_coded_image("a." + std::to_string(f) + ".exr", 64, 48, 0.1f * f);
    write_coded_image("b." + std::to_string(f) + ".exr", 64, 48, 0.5f + 0.1f * f);
  }
  const std::string writes =
      "Write { name W inputs {M} file out/m.#.png datatype uint16 }\n"
      "Write { name X inputs {A} file out/a.#.tif }\n";
  write_file("all.zy", "Root { first_frame 1 last_frame 4 }\n" +
                           morph("a.#.exr", "b.#.exr", "showwhat blend blend {keys 1 0 4 1}") +
                           writes);
  RunResult run = morvane("render all.zy --threads 3");
  ASSERT_EQ(run.status, 0) << run.err;
  for (int f = 1; f <= 4; ++f) {
    const std::string frame = std::to_string(f);
    EXPECT_THAT(run.err, HasSubstr("Wrote frame " + frame + " to out/m." + frame + ".png"));
    for (const std::string& name : {"m." + frame + ".png", "a." + frame + ".tif"})
      std::filesystem::rename(path("out/" + name), path("all." + name));
  }
  for (int f = 1; f <= 4; ++f) {
    SCOPED_TRACE(f);
    const std::string frame = std::to_string(f);
    run = morvane("render all.zy --quiet --frames " + frame);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file("out/m." + frame + ".png"), read_file("all.m." + frame + ".png"));
    const ImageFile one = read_image("out/a." + frame + ".tif");
    EXPECT_EQ(largest_difference(one.plane, read_image("all.a." + frame + ".tif").plane,
                                 Box(0, 0, 64, 48)),
              0.0f);
  }
}

TEST_F(PipelineTest, OnlyTheInputsTheModeShowsAreRead) {
  // A damaged input passes the checks (its header reads) and fails only
  // when its pixels are read.
  write_coded_image("good.exr", 64, 48);
  write_coded_image("bad.exr", 64, 48);
  truncate_after_header(path("bad.exr"));
  struct Case {
    const char* mode;
    const char* a;
    const char* b;
    bool reads_bad;
  };
  for (const Case& c :
       {Case{"src", "good.exr", "bad.exr", false}, Case{"srcwarp", "good.exr", "bad.exr", false},
        Case{"dst", "bad.exr", "good.exr", false}, Case{"dstwarp", "bad.exr", "good.exr", false},
        Case{"blend blend 0.5", "good.exr", "bad.exr", true}}) {
    SCOPED_TRACE(c.mode);
    write_file("s.zy", morph(c.a, c.b, std::string("showwhat ") + c.mode) +
                           "Write { name W inputs {M} file out.#.exr }\n");
    const RunResult run = morvane("render s.zy --frames 1-3 --quiet");
    if (c.reads_bad) {
      EXPECT_EQ(run.status, 1);
      EXPECT_THAT(run.err,
                  ::testing::StartsWith("morvane: Node B: Cannot read the image bad.exr: "));
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
    }
  }
}

TEST_F(PipelineTest, AFailedReadStopsTheRenderAndKeepsTheFramesBefore) {
  for (int f = 1; f <= 4; ++f) write_coded_image("in." + std::to_string(f) + ".exr", 32, 24);
  truncate_after_header(path("in.3.exr"));
  write_file("s.zy",
             "Read { name A file in.#.exr }\nWrite { name W inputs {A} file out/o.#.exr }\n");
  const RunResult run = morvane("render s.zy --frames 1-4");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, ::testing::StartsWith("Wrote frame 1 to out/o.1.exr (1 of 4).\n"
                                             "Wrote frame 2 to out/o.2.exr (2 of 4).\n"
                                             "morvane: Node A: Cannot read the image in.3.exr: "));
  EXPECT_THAT(files(), ElementsAre("in.1.exr", "in.2.exr", "in.3.exr", "in.4.exr", "out/o.1.exr",
                                   "out/o.2.exr", "s.zy"));
}

// The program started in the background, with its standard error stream in
// a file; stopped by its process id when the test ends, however it ends.
class Background {
 public:
  Background(const std::string& folder, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(MORVANE_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string err =
        folder + "/../" + std::filesystem::path(folder).filename().string() + ".err";
    err_path_ = err;
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&files, folder.c_str());
    if (posix_spawn(&pid_, MORVANE_PROGRAM, &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
  }
  ~Background() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove(err_path_, ec);
  }
  pid_t pid() const { return pid_; }
  // Waits for the end; returns the exit status (-1 when killed by a signal).
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string err() const {
    std::ifstream in(err_path_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  pid_t pid_ = -1;
  std::string err_path_;
};

TEST_F(PipelineTest, ASignalMidRenderLeavesTheWrittenFramesAndNoPartialFile) {
  write_coded_image("a.exr", 160, 120);
  write_file("s.zy", morph("a.exr", "a.exr", "showwhat srcwarp curveres 4") +
                         "Write { name W inputs {M} file out/o.####.png datatype uint16 }\n");
  struct Case {
    int signal;
    int status;
    const char* name;
  };
  for (const Case& c : {Case{SIGINT, 130, "SIGINT"}, Case{SIGTERM, 143, "SIGTERM"}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path("out"));
    Background render(path(""), {"render", "s.zy", "--frames", "1-400", "--threads", "2"});
    ASSERT_GT(render.pid(), 0);
    // Some frames are written, many remain.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(path("out/o.0002.png")) &&
           std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(std::filesystem::exists(path("out/o.0002.png")));
    kill(render.pid(), c.signal);
    EXPECT_EQ(render.wait(), c.status);

    const std::string err = render.err();
    const std::string said =
        std::string("morvane: ") + c.name + " interrupted the render at frame ";
    const size_t at = err.rfind(said);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_THAT(err, EndsWith("; the frames before it are written, and nothing of it is left.\n"));
    const int interrupted = std::atoi(err.c_str() + at + said.size());
    EXPECT_GE(interrupted, 3);
    EXPECT_LT(interrupted, 400);
    // Exactly the frames before it, each complete; nothing hidden or partial.
    std::vector<std::string> expected;
    for (int f = 1; f < interrupted; ++f) expected.push_back(frame_file_name("o.####.png", f));
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path("out")))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    EXPECT_THAT(found, ElementsAreArray(expected));
    for (const std::string& name : expected)
      EXPECT_EQ(read_image("out/" + name).width, 160) << name;
  }
}

}  // namespace
}  // namespace morvane_test
