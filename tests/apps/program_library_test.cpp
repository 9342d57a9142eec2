// SPDX-License-Identifier: Apache-2.0
// The program library as another program (the Python module) drives it,
// without the command line: load a script, set a knob, render one frame into
// memory, render the Write nodes with progress, and get the same pixels as
// the files `morvane render` writes.
#include <gmock/gmock.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Zy/Host/AtomicFile.h"
#include "Zy/Image/Op.h"
#include "frame_render.h"
#include "interrupt.h"
#include "program_runner.h"
#include "render_check.h"
#include "render_sequence.h"
#include "script_command.h"
#include "session.h"

namespace morvane_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Zy::Image::Box;

// A node class that makes no image, registered by this test program.
class NoImageOp : public Zy::Image::Op {
 public:
  using Op::Op;
  const char* class_name() const override { return "LibraryTestNoImage"; }
};
Zy::Image::Op* make_no_image(Zy::Image::Node* node) {
  return new NoImageOp(node);
}
const Zy::Image::Op::Description no_image_record("LibraryTestNoImage", make_no_image, "test");

// A quadrilateral whose destination is the source moved by (5, -3).
const std::vector<std::pair<double, double>> kQuad = {{10, 10}, {50, 12}, {48, 40}, {12, 38}};
std::vector<std::pair<double, double>> moved_quad() {
  std::vector<std::pair<double, double>> moved = kQuad;
  for (auto& [x, y] : moved) x += 5, y -= 3;
  return moved;
}

class ProgramLibraryTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    write_coded_image("a.exr", 64, 48);
    write_file("warp.zy",
               "Root { first_frame 1 last_frame 3 }\n"
               "Read { name A file a.exr }\n"
               "Morvane { name M inputs {A A} showwhat srcwarp\n srcgrid {" +
                   curve_text(kQuad) + "}\n dstgrid {" + curve_text(moved_quad()) +
                   "}\n}\nWrite { name W inputs {M} file out.####.exr datatype float "
                   "channels rgba }\n");
  }

  morvane::Session session;
};

TEST_F(ProgramLibraryTest, AFrameInMemoryIsWhatTheCommandLineWrites) {
  const auto graph = session.load(path("warp.zy"), {"M.blend=0.25"});
  Zy::Host::Node& write = *graph->find("W");
  const Zy::Image::ImagePlane frame = morvane::render_frame(*graph, write, 2);
  EXPECT_EQ(frame.box(), Box(0, 0, 64, 48));

  const RunResult run = morvane("render warp.zy --frames 2 --quiet --set M.blend=0.25");
  ASSERT_EQ(run.status, 0) << run.err;
  const Zy::Host::ImageFile file = read_image("out.0002.exr");
  EXPECT_EQ(largest_difference(frame, file.plane, Box(0, 0, 64, 48)), 0.0f);
  // And the warp did move the picture: the unwarped input differs.
  EXPECT_GT(largest_difference(frame, read_image("a.exr").plane, Box(0, 0, 64, 48)), 0.001f);
}

TEST_F(ProgramLibraryTest, SettingsChangeWhatIsRendered) {
  const auto graph = session.load(path("warp.zy"), {});
  morvane::apply_setting(*graph, "M.showwhat=src");
  const Zy::Image::ImagePlane frame = morvane::render_frame(*graph, *graph->find("M"), 1);
  EXPECT_EQ(largest_difference(frame, read_image("a.exr").plane, Box(0, 0, 64, 48)), 0.0f);
  EXPECT_THAT(morvane::script_text(*graph), HasSubstr("showwhat src"));
}

TEST_F(ProgramLibraryTest, RejectionsNameTheSettingOrTheNode) {
  const auto graph = session.load(path("warp.zy"), {});
  const struct {
    std::string setting, message;
  } settings[] = {
      {"M.blend", "--set M.blend: expected NODE.KNOB=VALUE."},
      {"Q.blend=1", "--set Q.blend=1: the script has no node named Q."},
      {"M.blendd=1", "node M (class Morvane) has no knob named 'blendd'"},
  };
  for (const auto& s : settings) {
    SCOPED_TRACE(s.setting);
    try {
      morvane::apply_setting(*graph, s.setting);
      ADD_FAILURE() << "accepted";
    } catch (const Zy::Host::ScriptError& e) {
      EXPECT_THAT(e.what(), HasSubstr(s.message));
    }
  }
  Zy::Host::Node odd("LibraryTestNoImage", "Odd");
  try {
    morvane::render_frame(*graph, odd, 1);
    ADD_FAILURE() << "rendered a node without an image";
  } catch (const Zy::Image::Error& e) {
    EXPECT_STREQ(e.what(),
                 "The node Odd (class LibraryTestNoImage) makes no image, so it has no frame to "
                 "render.");
  }
}

TEST_F(ProgramLibraryTest, TheSequenceReportsRowsAndFilesAsItWritesThem) {
  const auto graph = session.load(path("warp.zy"), {});
  const morvane::CheckedRender checked = morvane::check_render(*graph, std::nullopt, "warp.zy");
  EXPECT_EQ(checked.range.first, 1);
  EXPECT_EQ(checked.range.last, 3);
  int last_rows = 0, totals = 0;
  std::vector<int> frames;
  std::vector<std::string> paths;
  morvane::SequenceOptions options;
  options.threads = 3;
  options.rows = [&](int done, int total) {
    EXPECT_GT(done, 0);
    EXPECT_LE(done, total);
    if (done == total) ++totals;
    last_rows = done;
  };
  options.written = [&](const morvane::WrittenImage& image) {
    EXPECT_EQ(image.node, "W");
    frames.push_back(image.frame);
    paths.push_back(image.path);
  };
  morvane::render_sequence(*graph, checked, options);
  EXPECT_THAT(frames, ElementsAre(1, 2, 3));
  EXPECT_THAT(paths, ElementsAre(path("out.0001.exr"), path("out.0002.exr"), path("out.0003.exr")));
  EXPECT_EQ(totals, 3);  // each image's rows to the last
  EXPECT_EQ(last_rows, 48);
  EXPECT_THAT(files(),
              ElementsAre("a.exr", "out.0001.exr", "out.0002.exr", "out.0003.exr", "warp.zy"));
}

TEST_F(ProgramLibraryTest, ACallbackThatThrowsStopsTheSequenceAndLeavesTheFramesBefore) {
  const auto graph = session.load(path("warp.zy"), {});
  const morvane::CheckedRender checked =
      morvane::check_render(*graph, morvane::FrameRange{1, 4}, "warp.zy");
  // Told by the writing thread, read by the row threads.
  std::atomic<bool> first_written{false};
  morvane::SequenceOptions options;
  options.written = [&](const morvane::WrittenImage& image) {
    if (image.frame == 1) first_written = true;
  };
  // Once frame 1 is in place: two frames are written behind the one that
  // renders at most, so during frame 3's rows or frame 4's.
  options.rows = [&](int, int) {
    if (first_written) throw std::runtime_error("stopped by the caller");
  };
  try {
    morvane::render_sequence(*graph, checked, options);
    ADD_FAILURE() << "the sequence went on";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "stopped by the caller");
  }
  const std::vector<std::string> left = files();
  EXPECT_THAT(left, ::testing::Contains("out.0001.exr"));
  EXPECT_THAT(left, ::testing::Not(::testing::Contains("out.0004.exr")));
  for (const std::string& file : left)  // nothing half-written under another name
    EXPECT_THAT(
        file, ::testing::AnyOf("a.exr", "warp.zy", "out.0001.exr", "out.0002.exr", "out.0003.exr"));
}

// Messages a caller collects, as a host program that shows them its own way.
class CollectedMessages : public Zy::Host::MessageSink {
 public:
  void report(Zy::Image::Severity, const std::string& message) override {
    std::lock_guard<std::mutex> hold(lock);
    messages.push_back(message);
  }
  std::mutex lock;
  std::vector<std::string> messages;
};

TEST_F(ProgramLibraryTest, TextInMemoryMakesAGraphWhoseMessagesGoToTheCallersSink) {
  const std::string text = read_file("warp.zy");
  CollectedMessages sink;
  // Relative file names start from the folder given.
  const auto graph = session.parse(text, "shot.zy", path(""), {"M.blend=0.25"}, &sink);
  const auto loaded = session.load(path("warp.zy"), {"M.blend=0.25"});
  EXPECT_EQ(
      largest_difference(morvane::render_frame(*graph, *graph->find("W"), 2),
                         morvane::render_frame(*loaded, *loaded->find("W"), 2), Box(0, 0, 64, 48)),
      0.0f);
  // A curve point that is not finite is left out with the node's warning.
  morvane::apply_setting(*graph, "M.dstgrid={" + curve_text({{15, 7}, {55, 9}, {NAN, 37}}) + "}");
  morvane::apply_setting(*graph, "M.srcgrid={" + curve_text({{10, 10}, {50, 12}, {48, 40}}) + "}");
  morvane::render_frame(*graph, *graph->find("M"), 1);
  EXPECT_THAT(sink.messages, ElementsAre("Node M: Curve points that are not finite (NaN or "
                                         "infinite) in dstgrid were left out of the warp."));
  try {
    session.parse("Read { name A }\nMorvan { name M }\n", "shot.zy", "", {}, &sink);
    ADD_FAILURE() << "an unknown class was made";
  } catch (const Zy::Host::ScriptError& e) {
    EXPECT_THAT(e.what(), HasSubstr("shot.zy:2: the node class 'Morvan' is not known"));
    EXPECT_THAT(e.what(), HasSubstr("Plug-in folders searched: "));
    EXPECT_EQ(e.place().file, "shot.zy");  // kept through the session's longer message
    EXPECT_EQ(e.place().line, 2);
  }
}

TEST_F(ProgramLibraryTest, AScriptIsSavedAsTheCommandLinePrintsItOrNotAtAll) {
  const auto graph = session.load(path("warp.zy"), {"M.blend=0.5"});
  morvane::save_script(*graph, path("saved/shot.zy"));
  EXPECT_EQ(read_file("saved/shot.zy"), morvane::script_text(*graph));
  write_file("plate", "a file, not a folder\n");
  EXPECT_THROW(morvane::save_script(*graph, path("plate/shot.zy")), Zy::Host::FileWriteError);
  EXPECT_EQ(read_file("plate"), "a file, not a folder\n");
  EXPECT_THAT(files(), ElementsAre("a.exr", "plate", "saved/shot.zy", "warp.zy"));
}

// A signal a guard noted stops no checkpoint after the guard is gone, such
// as a render on another thread of a program that goes on running.
TEST(InterruptGuard, ASignalIsForgottenWithItsGuard) {
  {
    const morvane::InterruptGuard guard;
    std::raise(SIGINT);
    EXPECT_EQ(morvane::interrupt_signal(), SIGINT);
    EXPECT_THROW(morvane::throw_if_interrupted(), morvane::Interrupted);
  }
  EXPECT_EQ(morvane::interrupt_signal(), 0);
  EXPECT_NO_THROW(morvane::throw_if_interrupted());
}

}  // namespace
}  // namespace morvane_test
