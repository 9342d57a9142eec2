// SPDX-License-Identifier: Apache-2.0
// Every way a track is refused, each with the sentence a person acts on: bad
// requests before any picture is read, and pictures that cannot be followed
// or read while it runs. Nothing is applied to the knob when it fails.
#include <gmock/gmock.h>

#include <filesystem>

#include "Zy/Host/HostKnobs.h"
#include "Zy/Host/ImageFile.h"
#include "graph_shot.h"
#include "track/track_job.h"
#include "track_fixture.h"

namespace morvane_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Damages a frame on disk or bends a request, then compares the thrown sentence with the one
// expected, whole or in its fixed parts. The fixture writes a fresh plate and its curves' knob
// text before each graph test, `script` sets that text into a shot, and `run_error` makes and runs
// the job and hands back the sentence. The refusals that come while a job is being made reuse the
// same fixture but stop at the constructor. The tests at the end need no graph: they call the
// tracker, the curve list parser and the motion name parser directly, and expect TrackError.
constexpr int kFrames = 6;

// A 240 x 135 plate of six frames on disk, its curves on srcgrid.
class TrackErrors : public GraphShot {
 protected:
  // The plate has to exist before the curves, because coffee_curves places each point through the
  // plate's own mapping into frame 1. The frames are written anew for each test, so a test may
  // overwrite, cut or remove one without harming the next.
  void SetUp() override {
    GraphShot::SetUp();
    plate = std::make_unique<MovingPlate>(kCoffee, PlatePath{240, 135, kFrames});
    plate->write_frames(path("plate.####.png"));
    curves = knob_text(coffee_curves(*plate));
  }
  // One text serves as both curve arguments, so a test that passes its own srcgrid changes the two
  // together. The picture names are fixed to the PNG frames; a test on other files has to call
  // shot_script itself.
  std::string script(const std::string& srcgrid, int last = kFrames) const {
    return shot_script(1, last, "plate.####.png", 0, "plate.0001.png", srcgrid, srcgrid);
  }
  // Sets the two ends and leaves the other fields at TrackRequest's defaults; callers add curves
  // or a direction afterwards.
  static TrackRequest range(int first, int last) {
    TrackRequest request;
    request.first = first, request.last = last;
    return request;
  }
  // What running the job on `script` throws.
  std::string run_error(const std::string& text, TrackRequest request = range(1, kFrames)) {
    const auto g = graph(text);
    // Taken before the job exists, so that a change made by the constructor would show up as well
    // as one made by run.
    const std::string before = Zy::Host::knob_script_text(*g->find("Morph")->knob("srcgrid"));
    try {
      // Making the job stands inside the try along with running it, since a refusal may come from
      // either step and callers want the sentence whichever it was.
      TrackJob job(*g, "Morph", "srcgrid", request);
      job.run();
    } catch (const Zy::Image::Error& e) {
      EXPECT_EQ(Zy::Host::knob_script_text(*g->find("Morph")->knob("srcgrid")), before);
      return e.what();
    }
    // Reached when the job ends without throwing. ADD_FAILURE does not leave the function, so an
    // empty string is returned and the caller's own comparison then fails too.
    ADD_FAILURE() << "the track did not fail";
    return {};
  }

  std::unique_ptr<MovingPlate> plate;
  // Knob text with no keyshapes in it, which is what makes the BetweenWithoutKeys request fail at
  // frame 1.
  std::string curves;
};

TEST_F(TrackErrors, AFlatPictureHasNothingToFollow) {
  // Both inputs are the same Constant, so no image file plays a part. Its 240 x 135 matches the
  // plate's size, which the spliced-in curves were placed for.
  const std::string flat =
      "Root { first_frame 1 last_frame 6 }\n"
      "Constant { name Flat width 240 height 135 red 0.5 green 0.5 blue 0.5 }\n"
      "Morvane { name Morph inputs {Flat Flat}\n srcgrid {" +
      curves + "}\n}\n";
  EXPECT_EQ(run_error(flat),
            "The picture of input src of node Morph at frame 1 is one flat "
            "colour: there is nothing to follow the curves on.");
}

TEST_F(TrackErrors, ABlankFrameRightAfterTheStartLeavesNothingTracked) {
  const Zy::Image::ImagePlane black(Zy::Image::Box(0, 0, 240, 135), Zy::Image::Mask_RGB);
  // Frame 2 is replaced at the plate's own size, so the one-size rule is not what stops the track.
  Zy::Host::write_image(path("plate.0002.png"), black, 240, 135, Zy::Host::SampleType::UInt8);
  TrackRequest request = range(1, kFrames);
  // Requests count curves from 0 and messages from 1: indices 0 and 2 are reported as curve 1 and
  // curve 3.
  request.curves = {0, 2};
  const std::string error = run_error(script(curves), request);
  // The match breaks off after "only 0 of" because the number that follows is how many were tried,
  // which this test does not pin down.
  EXPECT_THAT(error, StartsWith("No curve of srcgrid could be followed beyond frame 1, so "
                                "nothing was tracked (srcgrid curve 1: only 0 of "));
  EXPECT_THAT(error, HasSubstr("could be followed reliably into frame 2, fewer than 50%; "
                               "srcgrid curve 3: only 0 of "));
}

TEST_F(TrackErrors, ABlankFrameLaterStopsEveryCurveAtTheFrameBeforeAndSaysSo) {
  const Zy::Image::ImagePlane black(Zy::Image::Box(0, 0, 240, 135), Zy::Image::Mask_RGB);
  // With frames 2 and 3 intact the curve has moved on from the start before it is lost, so the job
  // returns a result with a stop instead of throwing as it does when frame 2 is blank.
  Zy::Host::write_image(path("plate.0004.png"), black, 240, 135, Zy::Host::SampleType::UInt8);
  const auto g = graph(script(curves));
  TrackRequest request = range(1, kFrames);
  request.curves = {1};
  const TrackResult result = TrackJob(*g, "Morph", "srcgrid", request).run();
  // ASSERT ends the test here if the list is not of size one, which keeps the indexing of element
  // 0 below within bounds.
  ASSERT_EQ(result.stops.size(), 1u);
  EXPECT_EQ(result.stops[0].curve, 1);
  EXPECT_EQ(result.stops[0].last_good_frame, 3);
  EXPECT_EQ(result.stops[0].failed_frame, 4);
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_THAT(result.notes[0], StartsWith("srcgrid curve 2 stops at frame 3, its last good "
                                          "frame: only 0 of "));
  EXPECT_THAT(result.notes[0], HasSubstr("could be followed reliably into frame 4, fewer than "
                                         "50%; it holds that shape to frame 6."));
  // Frames 4 to 6 hold the shape of frame 3.
  const KnobValue tracked = read_knob(result.knob_text);
  // Comparing written text covers points, tangents and flags at once, and the frame number is
  // printed if one differs.
  for (const int f : {4, 5, 6})
    EXPECT_EQ(knob_text(curves_at(tracked, f)), knob_text(curves_at(tracked, 3))) << f;
}

TEST_F(TrackErrors, AMissingFrameIsNamedBeforeAnyPictureIsRead) {
  std::filesystem::remove(path("plate.0004.png"));
  const std::string error = run_error(script(curves));
  // The folder between this opening and the file name depends on where the test runs, so the two
  // ends are matched separately.
  EXPECT_THAT(error, StartsWith("Node Plate: Cannot read the image "));
  EXPECT_THAT(error, HasSubstr("plate.0004.png"));
}

TEST_F(TrackErrors, AFrameThatCannotBeReadIsNamed) {
  // It opens, so the check before the track passes; its pixels cannot be
  // read. (OpenEXR: a PNG cut short makes libpng jump past OpenImageIO's
  // clean-up.)
  plate->write_frames(path("plate.####.exr"));
  // Frames 1 and 2 stay whole, so the fault lies inside the range and not at its start.
  std::filesystem::resize_file(path("plate.0003.exr"), 400);
  const std::string text =
      shot_script(1, kFrames, "plate.####.exr", 0, "plate.0001.exr", curves, curves);
  const std::string error = run_error(text);
  EXPECT_THAT(error, StartsWith("Node Plate: Cannot read the image "));
  EXPECT_THAT(error, HasSubstr("plate.0003.exr"));
}

TEST_F(TrackErrors, AFrameOfAnotherSizeIsNamed) {
  // Half the plate's size, with 67.5 rounded up to 68. The file is a valid picture, so it is
  // refused for differing from frame 1, not for being unreadable.
  const Zy::Image::ImagePlane small(Zy::Image::Box(0, 0, 120, 68), Zy::Image::Mask_RGB);
  Zy::Host::write_image(path("plate.0003.png"), small, 120, 68, Zy::Host::SampleType::UInt8);
  EXPECT_EQ(run_error(script(curves)),
            "The picture of input src of node Morph at frame 3 is 120 x 68 from (0, 0), but at "
            "frame 1 it is 240 x 135 from (0, 0): every frame of a track must have one size.");
}

// Requests the job refuses as it is made, before reading any picture.
struct Refusal {
  // The rows below fill these fields by position, so a field added or moved here shifts their
  // values. The name becomes part of the test's name: it must be unique and hold letters, digits
  // or underscores.
  const char* name;
  std::string node = "Morph";
  std::string knob = "srcgrid";
  int first = 1, last = kFrames;
  // Counted from 0, unlike the numbers in the message.
  std::vector<int> curves;
  TrackDirection direction = TrackDirection::Forward;
  std::string srcgrid;  // empty: the plate's curves
  std::string inputs;   // empty: {Plate Other}
  std::string message;
};

// Takes WithParamInterface and not TestWithParam, because TrackErrors already brings in the
// ::testing::Test base and a second one would be ambiguous.
class TrackRefusals : public TrackErrors, public ::testing::WithParamInterface<Refusal> {};

TEST_P(TrackRefusals, NameWhatIsWrong) {
  const Refusal& r = GetParam();
  std::string text = script(r.srcgrid.empty() ? curves : r.srcgrid);
  // 13 is the length of "{Plate Other}". If shot_script wrote its inputs differently, find would
  // return npos and replace would throw out_of_range, outside the try below.
  if (!r.inputs.empty()) text.replace(text.find("{Plate Other}"), 13, r.inputs);
  const auto g = graph(text);
  TrackRequest request = range(r.first, r.last);
  request.curves = r.curves;
  request.direction = r.direction;
  try {
    // run is not called, so a fault noticed only while running would end in the failure on the
    // next line.
    TrackJob job(*g, r.node, r.knob, request);
    ADD_FAILURE() << "the job was made";
  } catch (const Zy::Image::Error& e) {
    EXPECT_EQ(std::string(e.what()), r.message);
  }
}

// The first curve has one point, at 10, 10, and the second has none. Index 1 therefore picks an
// empty curve from a knob that does have something to track.
const std::string kEmptySecondCurve =
    "2 1 2 0 { 1 2 0 0 { 1 1 0 0\n 10 10 0 0 0 0 0\n } { 1 0 0 0 } } { 1 0 0 0 0 }";
const std::string kNoCurves = "2 0 0 0 { 1 0 0 0 } { 1 0 0 0 0 }";

// Each row starts from a request for frames 1 to 6 of Morph's srcgrid and spoils one thing. Index
// 9 is reported as curve 10, past the 8 that coffee_curves draws; 4-9 begins inside the script's
// range and runs past its end at 6.
INSTANTIATE_TEST_SUITE_P(
    Requests, TrackRefusals,
    ::testing::Values(
        Refusal{"UnknownNode",
                "Morf",
                "srcgrid",
                1,
                6,
                {},
                TrackDirection::Forward,
                "",
                "",
                "The script has no node named Morf."},
        Refusal{"NodeWithoutCurves",
                "Plate",
                "srcgrid",
                1,
                6,
                {},
                TrackDirection::Forward,
                "",
                "",
                "Node Plate (class Read) has no curve knob named srcgrid."},
        Refusal{"NotACurveKnob",
                "Morph",
                "blend",
                1,
                6,
                {},
                TrackDirection::Forward,
                "",
                "",
                "The knob 'blend' is not a curve knob: the curves are in srcgrid (on input src) "
                "and dstgrid (on input dst)."},
        Refusal{"OneFrame",
                "Morph",
                "srcgrid",
                3,
                3,
                {},
                TrackDirection::Forward,
                "",
                "",
                "A track needs at least two frames, and the range 3-3 holds one."},
        Refusal{"RangeBackwards",
                "Morph",
                "srcgrid",
                5,
                2,
                {},
                TrackDirection::Forward,
                "",
                "",
                "The frame range 5-2 ends before it begins."},
        Refusal{"OutsideTheScript",
                "Morph",
                "srcgrid",
                4,
                9,
                {},
                TrackDirection::Forward,
                "",
                "",
                "The frames 4-9 reach outside the script's frames 1-6 (its Root node's "
                "first_frame and last_frame)."},
        Refusal{"NoSuchCurve",
                "Morph",
                "srcgrid",
                1,
                6,
                {9},
                TrackDirection::Forward,
                "",
                "",
                "Knob srcgrid has 8 curves, so there is no curve 10 to track."},
        Refusal{"CurveWithoutPoints",
                "Morph",
                "srcgrid",
                1,
                6,
                {1},
                TrackDirection::Forward,
                kEmptySecondCurve,
                "",
                "The srcgrid curve 2 has no points to track."},
        Refusal{"NoCurvesAtAll",
                "Morph",
                "srcgrid",
                1,
                6,
                {},
                TrackDirection::Forward,
                kNoCurves,
                "",
                "Knob srcgrid has no curve with points to track."},
        Refusal{"BetweenWithoutKeys",
                "Morph",
                "srcgrid",
                1,
                6,
                {},
                TrackDirection::Between,
                "",
                "",
                "Tracking between keys needs keyshapes at both ends of the range 1-6, and srcgrid "
                "has none at frame 1."},
        Refusal{"NothingOnTheInput",
                "Morph",
                "srcgrid",
                1,
                6,
                {},
                TrackDirection::Forward,
                "",
                "{- Other}",
                "Node Morph has nothing connected to its input src, the picture its curves lie "
                "on."}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts a knob in a graph never holds (it takes its keys' shape as it
// loads them), handed to the tracker directly.
TEST(TrackText, AValueThatIsNoCurvesOrHasKeysOfAnotherShapeIsRefused) {
  const MovingPlate plate(kCoffee, PlatePath{320, 180, 4});
  // Counts its reads, which lets the end of the test show that both texts were refused before a
  // frame was asked for.
  PlateFrames frames(plate);
  TrackRequest request;
  request.first = 1, request.last = 4;
  const struct {
    std::string text, message;
  } cases[] = {
      {"3 1 1 0", "The value of knob srcgrid is not a curve knob's text: it has nothing to track."},
      // A key at frame 3.5 whose curve has one point where the knob's has two.
      {"2 2 1 0 { 1 1 0 0 { 1 2 0 0\n 10 10 0 0 0 0 0\n 20 20 0 0 0 0 0\n } }"
       " { 1 1 0 0 0\n 3.5 { 1 1 0 0 { 1 1 0 0\n 10 10 0 0 0 0 0\n } } }",
       "The keyshape of srcgrid at frame 3.5 holds srcgrid curve 1 with other points than the "
       "knob's curves, so it cannot be tracked."},
  };
  for (const auto& c : cases) {
    try {
      track_knob("srcgrid", c.text, frames, request);
      // Does not throw or return, so the second text is still tried when the first is wrongly
      // accepted.
      ADD_FAILURE() << "taken: " << c.text;
    } catch (const TrackError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_EQ(frames.reads, 0);
}

// The text is quoted inside the message, so the two fields have to be changed together.
struct BadList {
  const char* text;
  const char* message;
};

class CurveLists : public ::testing::TestWithParam<BadList> {};

TEST_P(CurveLists, AreRefusedWithTheirText) {
  try {
    parse_curve_list(GetParam().text);
    ADD_FAILURE() << "taken";
  } catch (const TrackError& e) {
    // STREQ compares the characters; EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(e.what(), GetParam().message);
  }
}

// The first four rows break the form itself: a letter, nothing at all, a gap between commas, a
// range without a start. The last three are well formed but name numbers that cannot be. With no
// name generator given, gtest numbers these tests by position.
INSTANTIATE_TEST_SUITE_P(
    Track, CurveLists,
    ::testing::Values(
        BadList{"1,x",
                "The curve list '1,x' is not of the form 1,3 or 2-4 (curve numbers counted "
                "from 1)."},
        BadList{"",
                "The curve list '' is not of the form 1,3 or 2-4 (curve numbers counted from "
                "1)."},
        BadList{"1,,2",
                "The curve list '1,,2' is not of the form 1,3 or 2-4 (curve numbers "
                "counted from 1)."},
        BadList{"-2",
                "The curve list '-2' is not of the form 1,3 or 2-4 (curve numbers counted "
                "from 1)."},
        BadList{"0,2", "The curve list '0,2' names curve 0; curves are counted from 1."},
        BadList{"4-2", "The curve list '4-2' holds the range 4-2, which ends before it begins."},
        BadList{"1-2000000",
                "The curve list '1-2000000' names curve 2000000; no knob holds that "
                "many."}));

// Shares its suite name with the fixture above without a clash, since the instantiated tests are
// registered under Track/CurveLists.
TEST(CurveLists, ReadRangesAndListsInOrderWithoutRepeats) {
  EXPECT_EQ(parse_curve_list("3,1"), (std::vector<int>{0, 2}));
  // 2-4 gives indices 1, 2 and 3, and 7 gives 6; the closing 3 is index 2 again and is dropped.
  EXPECT_EQ(parse_curve_list("2-4,7,3"), (std::vector<int>{1, 2, 3, 6}));
}

// Checks that naming and parsing undo each other for the models listed. The list is written by
// hand, so a new model has to be added to it, and to the sentence below if that sentence names it.
TEST(MotionModels, AreNamedAndAnUnknownOneIsRefused) {
  for (const MotionModel m : {MotionModel::Translation, MotionModel::Similarity,
                              MotionModel::Affine, MotionModel::Perspective})
    EXPECT_EQ(parse_motion_model(motion_model_name(m)), m);
  try {
    // One letter short of a real name, which shows that a mere beginning of a name is not
    // accepted.
    parse_motion_model("perspectiv");
    ADD_FAILURE() << "taken";
  } catch (const TrackError& e) {
    EXPECT_STREQ(e.what(),
                 "The motion 'perspectiv' is not one of translation, similarity, affine and "
                 "perspective.");
  }
}

}  // namespace
}  // namespace morvane_test
