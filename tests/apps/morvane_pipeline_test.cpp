// SPDX-License-Identifier: Apache-2.0
// `morvane render` over sequences: frames read ahead and written behind give
// the files that frame-by-frame renders give, inputs the mode does not show
// are never read, a failed read stops the render cleanly, and a signal in the
// middle leaves the finished frames and nothing else.
#include <gmock/gmock.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>

#include "background_program.h"
#include "program_runner.h"

namespace morvane_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using namespace Zy::Host;

using PipelineTest = ProgramTest;

// Four corners in order round a quadrilateral that lies well inside the 64 by 48 images; `morph`
// takes it as the source curve and a shifted copy as the destination.
const std::vector<std::pair<double, double>> kQuad = {{10, 10}, {50, 12}, {48, 40}, {12, 38}};

// Works on its own copy of the points, so the constant source curve stays as it was.
std::vector<std::pair<double, double>> moved(std::vector<std::pair<double, double>> points,
                                             double dx, double dy) {
  for (auto& [x, y] : points) x += dx, y += dy;
  return points;
}

// The destination curve is the source moved by (4, -3), so corner (10, 10) goes to (14, 7).
// `knobs` is pasted in as it stands and may set several knobs. The text has no Write node: each
// test appends its own.
std::string morph(const std::string& a, const std::string& b, const std::string& knobs) {
  return "Read { name A file " + a + " }\nRead { name B file " + b +
         " }\nMorvane { name M inputs {A B}\n srcgrid {" + curve_text(kQuad) + "}\n dstgrid {" +
         curve_text(moved(kQuad, 4, -3)) + "}\n " + knobs + "\n}\n";
}

// The file cut after its header: it opens, but its pixels cannot be read.
void truncate_after_header(const std::string& path) {
  // The path is used as given, so callers pass it through `path()`. The cut has to fall after the
  // header and before the end of the pixels; a file shorter than 400 bytes would be lengthened
  // instead.
  std::filesystem::resize_file(path, 400);
}

TEST_F(PipelineTest, ASequenceInOneRunGivesTheFilesOfRunsFrameByFrame) {
  for (int f = 1; f <= 4; ++f) {
    // The last argument differs by frame and input, 0.1 to 0.4 for a and 0.6 to 0.9 for b, so that
    // a frame read from the wrong file can show.
    write_coded_image("a." + std::to_string(f) + ".exr", 64, 48, 0.1f * f);
    write_coded_image("b." + std::to_string(f) + ".exr", 64, 48, 0.5f + 0.1f * f);
  }
  // The second Write takes A directly, so one run has to serve two outputs that share an input.
  const std::string writes =
      "Write { name W inputs {M} file out/m.#.png datatype uint16 }\n"
      "Write { name X inputs {A} file out/a.#.tif }\n";
  // The blend is keyed from 0 at frame 1 to 1 at frame 4, so a frame rendered with another frame's
  // knob values would differ.
  write_file("all.zy", "Root { first_frame 1 last_frame 4 }\n" +
                           morph("a.#.exr", "b.#.exr", "showwhat blend blend {keys 1 0 4 1}") +
                           writes);
  RunResult run = morvane("render all.zy --threads 3");
  ASSERT_EQ(run.status, 0) << run.err;
  for (int f = 1; f <= 4; ++f) {
    const std::string frame = std::to_string(f);
    EXPECT_THAT(run.err, HasSubstr("Wrote frame " + frame + " to out/m." + frame + ".png"));
    // Moved aside because the runs below write the same names; left in place, an old file could
    // pass for a new one.
    for (const std::string& name : {"m." + frame + ".png", "a." + frame + ".tif"})
      std::filesystem::rename(path("out/" + name), path("all." + name));
  }
  for (int f = 1; f <= 4; ++f) {
    SCOPED_TRACE(f);
    const std::string frame = std::to_string(f);
    run = morvane("render all.zy --quiet --frames " + frame);
    ASSERT_EQ(run.status, 0) << run.err;
    // The PNG files must agree byte for byte, the TIFF files only in their pixels.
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
  // The mode is pasted after "showwhat ", so the last case sets two knobs: showwhat to blend and
  // blend to 0.5.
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
  // Frame 4 stays readable, so its missing output shows that the render stopped rather than
  // skipped a frame.
  truncate_after_header(path("in.3.exr"));
  write_file("s.zy",
             "Read { name A file in.#.exr }\nWrite { name W inputs {A} file out/o.#.exr }\n");
  const RunResult run = morvane("render s.zy --frames 1-4");
  EXPECT_EQ(run.status, 1);
  // The order counts too: both finished frames are reported before the error, even if frame 3 was
  // read ahead of their writing.
  EXPECT_THAT(run.err, ::testing::StartsWith("Wrote frame 1 to out/o.1.exr (1 of 4).\n"
                                             "Wrote frame 2 to out/o.2.exr (2 of 4).\n"
                                             "morvane: Node A: Cannot read the image in.3.exr: "));
  // The full listing also rules out a temporary file left behind.
  EXPECT_THAT(files(), ElementsAre("in.1.exr", "in.2.exr", "in.3.exr", "in.4.exr", "out/o.1.exr",
                                   "out/o.2.exr", "s.zy"));
}

TEST_F(PipelineTest, ASignalMidRenderLeavesTheWrittenFramesAndNoPartialFile) {
  write_coded_image("a.exr", 160, 120);
  write_file("s.zy", morph("a.exr", "a.exr", "showwhat srcwarp curveres 4") +
                         "Write { name W inputs {M} file out/o.####.png datatype uint16 }\n");
  struct Case {
    int signal;
    // The shell's convention of 128 plus the signal number: SIGINT is 2 and gives 130, SIGTERM is
    // 15 and gives 143.
    int status;
    const char* name;
  };
  for (const Case& c : {Case{SIGINT, 130, "SIGINT"}, Case{SIGTERM, 143, "SIGTERM"}}) {
    SCOPED_TRACE(c.name);
    // Frames left by the first signal's run would otherwise be counted in the second.
    std::filesystem::remove_all(path("out"));
    BackgroundProgram render(MORVANE_PROGRAM, path(""),
                             {"render", "s.zy", "--frames", "1-400", "--threads", "2"});
    // Has to stop the test here: `kill` with a pid of 0 or below signals a group of processes, the
    // test itself possibly among them.
    ASSERT_GT(render.pid(), 0);
    // Some frames are written, many remain.
    ASSERT_TRUE(render.wait_for("Wrote frame 2 to out/o.0002.png")) << render.err();
    kill(render.pid(), c.signal);
    EXPECT_EQ(render.wait(), c.status);

    const std::string& err = render.err();
    const std::string said =
        std::string("morvane: ") + c.name + " interrupted the render at frame ";
    const size_t at = err.rfind(said);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_THAT(err, EndsWith("; the frames before it are written, and nothing of it is left.\n"));
    // `atoi` stops at the semicolon after the number, so "frame 7; the frames" gives 7.
    const int interrupted = std::atoi(err.c_str() + at + said.size());
    // Frame 2 was reported before the signal went out, so frame 3 is the earliest that can be
    // interrupted.
    EXPECT_GE(interrupted, 3);
    EXPECT_LT(interrupted, 400);
    // Exactly the frames before it, each complete; nothing hidden or partial.
    std::vector<std::string> expected;
    // An interruption at frame 7 expects o.0001.png to o.0006.png.
    for (int f = 1; f < interrupted; ++f) expected.push_back(frame_file_name("o.####.png", f));
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path("out")))
      found.push_back(entry.path().filename().string());
    // A directory is listed in no set order; with the numbers padded to four digits, sorting by
    // name is sorting by frame.
    std::sort(found.begin(), found.end());
    EXPECT_THAT(found, ElementsAreArray(expected));
    for (const std::string& name : expected)
      EXPECT_EQ(read_image("out/" + name).width, 160) << name;
  }
}

}  // namespace
}  // namespace morvane_test
