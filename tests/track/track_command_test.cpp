// SPDX-License-Identifier: Apache-2.0
// `morvane track` as a user runs it: a shot on disk, the command, the script
// it saves. Keys are written and nothing else of the script changes; every
// mistake is one sentence and nothing is saved; the README's walkthrough on
// the bundled moving plate follows the cat.
#include <gmock/gmock.h>
#include <signal.h>

#include <filesystem>

#include "Zy/Host/Graph.h"
#include "Zy/Host/HostKnobs.h"
#include "Zy/Host/PluginLoader.h"
#include "background_program.h"
#include "graph_shot.h"
#include "program_runner.h"
#include "track_fixture.h"

namespace morvane_test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr int kFrames = 12;

// The text of `script` without its knob `knob`'s value.
std::string without_knob(const std::string& script, const std::string& knob) {
  const size_t start = script.find(" " + knob + "  {");
  if (start == std::string::npos) return script;
  // The curve knob's value ends with a line holding only "  } ".
  const size_t end = script.find("\n  } \n", start);
  return script.substr(0, start) + script.substr(end + 6);
}

// The value of knob `knob` of node `node` in the script file at `path`.
KnobValue saved_knob(const std::string& path, const std::string& knob,
                     const std::string& node = "Morph") {
  Zy::Host::PluginLoader::load(std::string(MORVANE_PLUGIN_DIR) + "/Morvane.so");
  const Zy::Host::Graph graph(Zy::Host::read_script_file(path));
  Zy::Host::Node* found = graph.find(node);
  if (!found) {
    ADD_FAILURE() << path << " has no node " << node;
    return {};
  }
  return read_knob(Zy::Host::knob_script_text(*found->knob(knob)));
}

class TrackCommand : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    plate = std::make_unique<MovingPlate>(kCoffee, PlatePath{320, 180, kFrames});
    plate->write_frames(path("plate.####.png"));
    features = coffee_curves(*plate);
    write_file("shot.zy", shot_script(1, kFrames, "plate.####.png", 0, "plate.0001.png",
                                      knob_text(features), knob_text(features)));
    original = morvane("script shot.zy").out;
  }

  std::unique_ptr<MovingPlate> plate;
  StrokeSet features;
  std::string original;  // shot.zy as the host saves it
};

TEST_F(TrackCommand, WritesAKeyAtEveryFrameAndNothingElse) {
  const RunResult run =
      morvane("track shot.zy --node Morph --knob srcgrid --frames 1-12 --save out.zy");
  ASSERT_EQ(run.status, 0) << run.err;
  std::string lines;
  for (int f = 2; f <= kFrames; ++f)
    lines += "Tracked frame " + std::to_string(f) + " (" + std::to_string(f - 1) + " of 11).\n";
  EXPECT_EQ(run.err, lines + "Set 12 keyshapes of srcgrid from frame 1 to 12 and saved out.zy.\n");
  EXPECT_THAT(run.out, IsEmpty());
  // Saved as `morvane script` prints it; only srcgrid differs from the script read.
  const std::string saved = read_file("out.zy");
  EXPECT_EQ(morvane("script out.zy").out, saved);
  EXPECT_EQ(without_knob(saved, "srcgrid"), without_knob(original, "srcgrid"));
  EXPECT_NE(saved, original);
  EXPECT_EQ(morvane("script shot.zy").out, original);  // the script read is as it was
  const KnobValue tracked = saved_knob(path("out.zy"), "srcgrid");
  EXPECT_EQ(tracked.keys.size(), 12u);
  const PointErrors errors = measure(*plate, tracked, features, all_curves(features), 2, kFrames);
  EXPECT_LE(errors.worst, 1.0) << describe(errors);
}

TEST_F(TrackCommand, SavesOntoTheScriptItselfAndSaysNothingWhenQuiet) {
  const RunResult run = morvane(
      "track shot.zy --node Morph --knob srcgrid --frames 1-5 --curves 2,4-5 --quiet --save "
      "shot.zy");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, IsEmpty());
  const KnobValue tracked = saved_knob(path("shot.zy"), "srcgrid");
  EXPECT_EQ(tracked.keys.size(), 5u);
  EXPECT_EQ(tracked.keys.rbegin()->first, 5);
  EXPECT_LE(measure(*plate, tracked, features, {1, 3, 4}, 2, 5).worst, 1.0);
  // The curves not named stay where frame 1 has them, at every frame.
  const StrokeSet at5 = curves_at(tracked, 5);
  EXPECT_EQ(at5.curves[0].points[0].x, features.curves[0].points[0].x);
  EXPECT_EQ(without_knob(read_file("shot.zy"), "srcgrid"), without_knob(original, "srcgrid"));
}

TEST_F(TrackCommand, SaysWhichCurveStoppedAndWhyInOneLine) {
  // Frame 9 is black from its bottom edge to its middle: the curves low in
  // the picture stop at frame 8, the others go on.
  plate->occluders.push_back({9, 9, Zy::Image::Box(0, 0, 320, 70), 0.0f});
  plate->write_frames(path("plate.####.png"));
  const RunResult run =
      morvane("track shot.zy --node Morph --knob srcgrid --frames 1-12 --curves 3 --save out.zy");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("\nmorvane: srcgrid curve 3 stops at frame 8, its last good "
                                 "frame: only 0 of "));
  EXPECT_THAT(run.err, HasSubstr(" could be followed reliably into frame 9, fewer than 50%; it "
                                 "holds that shape to frame 12.\n"));
  EXPECT_EQ(saved_knob(path("out.zy"), "srcgrid").keys.size(), 12u);
}

TEST_F(TrackCommand, KeepsTheKeysInsideTheRangeUnlessToldToReplaceThem) {
  ASSERT_EQ(morvane("track shot.zy -n Morph -k srcgrid -f 5-8 -q -o keyed.zy").status, 0);
  const RunResult kept = morvane("track keyed.zy -n Morph -k srcgrid -f 3-10 -o kept.zy");
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_THAT(kept.err, HasSubstr("\nmorvane: srcgrid keeps its keys at frames 5, 6, 7 and 8 as "
                                  "they were (--replace replaces them).\n"));
  EXPECT_EQ(saved_knob(path("kept.zy"), "srcgrid").keys.size(), 8u);
  const RunResult replaced =
      morvane("track keyed.zy -n Morph -k srcgrid -f 3-10 --replace -q -o replaced.zy");
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(read_file("replaced.zy"), read_file("kept.zy"));
}

struct Mistake {
  const char* args;
  int status;
  const char* err;  // the whole message, or its start when it ends with "..."
};

TEST_F(TrackCommand, EachMistakeIsOneSentenceAndNothingIsSaved) {
  write_file("old.zy", "an earlier save\n");
  std::filesystem::remove(path("plate.0007.png"));
  const std::string common = "track shot.zy --node Morph --knob srcgrid --save old.zy ";
  const std::vector<Mistake> mistakes = {
      {"--frames 5-3", 2, "morvane: The frame range '5-3' ends before it begins.\n"},
      {"--frames x", 2,
       "morvane: The frame range 'x' is not of the form A-B or A (whole frame numbers).\n"},
      {"--frames 1-6 --curves 0", 2,
       "morvane: The curve list '0' names curve 0; curves are counted from 1.\n"},
      {"--frames 1-6 --motion bend", 2,
       "morvane: The motion 'bend' is not one of translation, similarity, affine and "
       "perspective.\n"},
      {"--frames 4", 1,
       "morvane: A track needs at least two frames, and the range 4-4 holds one.\n"},
      {"--frames 1-13", 1,
       "morvane: The frames 1-13 reach outside the script's frames 1-12 (its Root node's "
       "first_frame and last_frame).\n"},
      {"--frames 1-12", 1, "morvane: Node Plate: Cannot read the image ..."},
      {"--frames 1-6 --curves 9", 1,
       "morvane: Knob srcgrid has 8 curves, so there is no curve 9 to track.\n"},
      {"--frames 1-6 --between", 1,
       "morvane: Tracking between keys needs keyshapes at both ends of the range 1-6, and "
       "srcgrid has none at frame 1.\n"},
  };
  for (const Mistake& m : mistakes) {
    SCOPED_TRACE(m.args);
    const RunResult run = morvane(common + m.args);
    EXPECT_EQ(run.status, m.status);
    const std::string err = m.err;
    if (err.size() > 3 && err.compare(err.size() - 3, 3, "...") == 0)
      EXPECT_THAT(run.err, StartsWith(err.substr(0, err.size() - 3)));
    else
      EXPECT_EQ(run.err, err);
    EXPECT_EQ(read_file("old.zy"), "an earlier save\n");
  }
  // Usage errors of the options themselves, as for every command.
  for (const char* args : {"track shot.zy --knob srcgrid --frames 1-6 --save a.zy",
                           "track shot.zy --node Morph --knob blend --frames 1-6 --save a.zy",
                           "track shot.zy --node Morph --knob srcgrid --frames 1-6",
                           "track shot.zy --node Morph --knob srcgrid --frames 1-6 --backward "
                           "--between --save a.zy"}) {
    SCOPED_TRACE(args);
    const RunResult run = morvane(args);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err, "");
  }
  EXPECT_FALSE(std::filesystem::exists(path("a.zy")));
  // Unknown node, and an output folder that cannot take the file: before any frame is read.
  const RunResult node = morvane("track shot.zy -n Morf -k srcgrid -f 1-6 -o a.zy");
  EXPECT_EQ(node.err, "morvane: The script has no node named Morf.\n");
  write_file("file", "");
  const RunResult folder = morvane("track shot.zy -n Morph -k srcgrid -f 1-6 -o file/a.zy");
  EXPECT_EQ(folder.status, 1);
  EXPECT_THAT(folder.err, StartsWith("morvane: Cannot write file/a.zy: "));
}

TEST_F(TrackCommand, ASignalStopsTheTrackAndSavesNothing) {
  // A long shot, so that the signal comes in the middle of it.
  MovingPlate(kCoffee, PlatePath{320, 180, 80}).write_frames(path("long.####.png"));
  write_file("long.zy", shot_script(1, 80, "long.####.png", 0, "long.0001.png", knob_text(features),
                                    knob_text(features)));
  BackgroundProgram track(
      MORVANE_PROGRAM, path(""),
      {"track", "long.zy", "-n", "Morph", "-k", "srcgrid", "-f", "1-80", "-o", "out.zy"});
  ASSERT_GT(track.pid(), 0);
  ASSERT_TRUE(track.wait_for("Tracked frame 5 ")) << track.err();
  kill(track.pid(), SIGINT);
  EXPECT_EQ(track.wait(), 130);
  const std::string err = track.err();
  EXPECT_THAT(err, HasSubstr("morvane: SIGINT interrupted the track at frame "));
  EXPECT_THAT(err, EndsWith("; nothing was saved.\n"));
  EXPECT_FALSE(std::filesystem::exists(path("out.zy")));
}

// The README's walkthrough, in a folder of its own: render the moving plate,
// track the cat's curves, render the morph onto it.
using TrackWalkthrough = ProgramTest;

TEST_F(TrackWalkthrough, TheCatsCurvesFollowTheMovingPlate) {
  std::filesystem::create_directories(path("images"));
  for (const char* file :
       {"cat-plate.zy", "follow.zy", "images/chelsea.png", "images/astronaut.png"})
    std::filesystem::copy_file(std::string(MORVANE_EXAMPLES "/") + file, path(file));
  const RunResult plate = morvane("render cat-plate.zy --quiet");
  ASSERT_EQ(plate.status, 0) << plate.err;
  const RunResult track = morvane(
      "track follow.zy --node Morph --knob dstgrid --frames 1-24 --curves 1-5 --save "
      "follow-tracked.zy");
  ASSERT_EQ(track.status, 0) << track.err;
  const RunResult render = morvane("render follow-tracked.zy --quiet");
  ASSERT_EQ(render.status, 0) << render.err;

  // The plate's motion is the affine map between its rectangles, from frame
  // 1's to each frame's: where the cat's features went.
  const KnobValue camera = saved_knob(path("cat-plate.zy"), "dstgrid", "Camera");
  ASSERT_EQ(camera.keys.size(), 3u);
  const KnobValue before = saved_knob(path("follow.zy"), "dstgrid");
  const KnobValue tracked = saved_knob(path("follow-tracked.zy"), "dstgrid");
  double worst = 0, sum = 0;
  int count = 0;
  for (int f = 2; f <= 24; ++f) {
    const StrokeSet rect = curves_at(camera, f);
    const std::vector<ControlPoint>& c =
        rect.curves[0].points;  // (20,20) (280,20) (280,180) (20,180)
    const auto moved = [&](Point2 p) {
      const double u = (p.x - 20) / 260, v = (p.y - 20) / 160;
      const Point2 o{c[0].x, c[0].y}, ex = Point2{c[1].x, c[1].y} - o,
                                      ey = Point2{c[3].x, c[3].y} - o;
      return o + ex * u + ey * v;
    };
    const StrokeSet at = curves_at(tracked, f);
    for (int k = 1; k < 5; ++k)  // the eyes, the nose and the mouth
      for (size_t j = 0; j < before.current.curves[k].points.size(); ++j) {
        const ControlPoint& p = before.current.curves[k].points[j];
        const ControlPoint& q = at.curves[k].points[j];
        const double e = distance(moved({p.x, p.y}), {q.x, q.y});
        worst = std::max(worst, e), sum += e, ++count;
      }
    // The border curve that pins the warp stays put.
    EXPECT_EQ(at.curves[5].points[2].x, 300.0f);
  }
  RecordProperty("errors", "mean " + std::to_string(sum / count) + " px, worst " +
                               std::to_string(worst) + " px");
  EXPECT_LE(sum / count, 0.3);
  EXPECT_LE(worst, 1.0);
  // At the last frame the morph has become the plate's own last frame.
  EXPECT_EQ(
      largest_difference(read_image("renders/follow.0024.png").plane,
                         read_image("plate/cat.0024.png").plane, Zy::Image::Box(0, 0, 300, 200)),
      0.0f);
}

}  // namespace
}  // namespace morvane_test
