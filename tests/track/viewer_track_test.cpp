// SPDX-License-Identifier: Apache-2.0
// The viewer's track buttons through `morvane draw --events` "panel" lines:
// they save the same keys as `morvane track` for the same curves and
// frames, an undo takes the whole track back, and a button that cannot run
// stops draw at its line with a sentence, saving nothing. A draw loads the
// tracker's libraries only when it tracks.
#include <gmock/gmock.h>

#include <filesystem>

#include "graph_shot.h"
#include "loaded_libraries.h"
#include "program_runner.h"
#include "track_fixture.h"

namespace morvane_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr int kFrames = 8;

// The keyshapes of srcgrid in a saved script, as the knob writes them.
std::string keys_text(const std::string& saved) {
  const std::string knob = saved_knob_text(saved, "srcgrid");
  const size_t open = knob.find('{'), close = knob.rfind('}');
  if (open == std::string::npos || close == std::string::npos) return {};
  return knob_text(StrokeSet(), read_knob(knob.substr(open + 1, close - open - 1)).keys);
}

class ViewerTrack : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    plate = std::make_unique<MovingPlate>(kCoffee, PlatePath{320, 180, kFrames});
    plate->write_frames(path("plate.####.png"));
    const StrokeSet features = coffee_curves(*plate);
    write_file("shot.zy", shot_script(1, kFrames, "plate.####.png", 0, "plate.0001.png",
                                      knob_text(features), knob_text(features)));
  }
  // draw with `events`, the source curves shown and `args`, saved as
  // viewer.zy.
  RunResult draw(const std::string& events, const std::string& args = "",
                 const std::string& environment = "") {
    write_file("events.txt", events);
    return morvane(
        "draw shot.zy -o view.png --set Morph.showwhat=src --events events.txt --save "
        "viewer.zy" +
            args,
        environment);
  }
  std::unique_ptr<MovingPlate> plate;
};

// Each button against the command that tracks the same curves and frames:
// the selected curves (curve 2 and 4, counted from 1 by the command), or
// every curve with none selected.
TEST_F(ViewerTrack, ButtonsSaveTheKeysMorvaneTrackSaves) {
  const struct {
    const char* events;
    const char* select;
    const char* command;
  } cases[] = {
      {"panel track forward\n", "", "--frames 1-8"},
      {"panel track forward\n", " --select srcgrid:1.0,srcgrid:3.2", "--frames 1-8 --curves 2,4"},
      {"frame 5\npanel track forward\n", "", "--frames 5-8"},
      {"frame 6\npanel track backward\n", " --select srcgrid:3.0",
       "--frames 1-6 --backward --curves 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.events) + c.select);
    const RunResult viewer = draw(c.events, c.select);
    ASSERT_EQ(viewer.status, 0) << viewer.err;
    EXPECT_THAT(viewer.err, HasSubstr("morvane: Tracked srcgrid from frame "));
    const RunResult command = morvane(std::string("track shot.zy --node Morph --knob srcgrid ") +
                                      c.command + " --quiet --save command.zy");
    ASSERT_EQ(command.status, 0) << command.err;
    // The keyshapes; the current curves are those of the frame each shows.
    const std::string tracked = keys_text(read_file("viewer.zy"));
    EXPECT_EQ(tracked, keys_text(read_file("command.zy")));
    EXPECT_NE(tracked, keys_text(read_file("shot.zy"))) << "nothing was tracked";
  }
}

TEST_F(ViewerTrack, AnUndoTakesTheWholeTrackBack) {
  const RunResult run = draw("panel track forward\nundo\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(saved_knob_text(read_file("viewer.zy"), "srcgrid"),
            saved_knob_text(morvane("script shot.zy").out, "srcgrid"));
  const RunResult again = draw("panel track forward\nundo\nredo\n");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(saved_knob_text(read_file("viewer.zy"), "srcgrid"),
            saved_knob_text(morvane("script shot.zy").out, "srcgrid"));
}

// A button that cannot run stops draw at its line; nothing is drawn or saved.
TEST_F(ViewerTrack, AButtonThatCannotRunIsRefusedAtItsLine) {
  const struct {
    const char* events;
    const char* message;
  } cases[] = {
      {"frame 8\npanel track forward\n",
       "events.txt:2: \"track forward\" at frame 8 has no frames to track: the script's frames "
       "are 1 to 8.\n"},
      {"panel track backward\n",
       "events.txt:1: \"track backward\" at frame 1 has no frames to track: the script's frames "
       "are 1 to 8.\n"},
      {"frame 3\npanel track between keys\n",
       "events.txt:2: \"track between keys\" needs a key of srcgrid before and after frame 3; its "
       "keys are none.\n"},
      {"panel track sideways\n",
       "events.txt:1: no panel command is called \"track sideways\"; the commands are \"track "
       "forward\", \"track backward\", \"track between keys\", \"clear all curves\", \"pin the "
       "border\", \"suggest curves\".\n"},
      {"undo\n", "events.txt:1: there is nothing to undo\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    std::filesystem::remove(path("viewer.zy"));
    const RunResult run = draw(c.events);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("morvane: ") + c.message);
    EXPECT_FALSE(std::filesystem::exists(path("viewer.zy")));
    EXPECT_FALSE(std::filesystem::exists(path("view.png")));
  }
}

// The viewer commands load the track command's library, and with it OpenCV's
// tracking libraries, when a track button is first pressed; OpenCV's other
// libraries a draw loads are those OpenImageIO needs.
TEST_F(ViewerTrack, ADrawLoadsTheTrackerOnlyWhenItTracks) {
  const struct {
    const char* events;
    const char* select;
    bool tracks;
  } cases[] = {
      {"frame 3\n", "", false},
      {"frame 2\nkey Right shift\nundo\n", " --select srcgrid:0.0", false},
      {"panel track forward\n", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    const RunResult run = draw(c.events, c.select, "LD_DEBUG=files");
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    const Loaded loaded = loaded_by(run.err);
    ASSERT_FALSE(matching(loaded, {"libmorvane_viewer_commands.so"}).empty());
    std::vector<std::string> tracker;
    for (const std::string& file : matching(
             loaded, {"libmorvane_track_commands.so", "libopencv_video.so", "libopencv_calib3d"}))
      tracker.push_back(base_name(file));
    if (c.tracks) {
      EXPECT_THAT(tracker, Contains("libmorvane_track_commands.so"));
      EXPECT_THAT(tracker, Contains(::testing::StartsWith("libopencv_video.so")));
      continue;
    }
    EXPECT_THAT(tracker, IsEmpty());
    const auto oiio = matching(loaded, {"libOpenImageIO.so"});
    ASSERT_EQ(oiio.size(), 1u);
    const std::set<std::string> image_library = brought_by(loaded, base_name(oiio.front()));
    for (const std::string& file : matching(loaded, {"libopencv"}))
      EXPECT_TRUE(image_library.count(base_name(file))) << file;
  }
}

}  // namespace
}  // namespace morvane_test
