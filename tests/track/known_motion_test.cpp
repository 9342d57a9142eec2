// SPDX-License-Identifier: Apache-2.0
// The tracker against footage whose motion is known: curves drawn on the
// features of a photograph that moves, turns, zooms and bends over 48 frames
// land where the footage took those features, forward, backward and between
// two keys, at 1920 x 1080 and at a small size read through the graph.
#include <gmock/gmock.h>

#include "Zy/Host/HostKnobs.h"
#include "graph_shot.h"
#include "track/track_job.h"
#include "track_fixture.h"

namespace morvane_test {
namespace {

using ::testing::IsEmpty;

TrackRequest range(int first, int last, TrackDirection direction = TrackDirection::Forward) {
  TrackRequest request;
  request.first = first;
  request.last = last;
  request.direction = direction;
  return request;
}

TEST(KnownMotion, FullHdCurvesLandOnTheirFeaturesWithoutDrift) {
  const MovingPlate plate(kCoffee, PlatePath{});
  const StrokeSet features = coffee_curves(plate);
  PlateFrames frames(plate);
  const TrackResult result = track_knob("srcgrid", knob_text(features), frames, range(1, 48));
  EXPECT_THAT(result.notes, IsEmpty());
  EXPECT_THAT(result.stops, IsEmpty());
  const PointErrors errors =
      measure(plate, read_knob(result.knob_text), features, all_curves(features), 2, 48);
  expect_within_targets(errors);
  EXPECT_LE(errors.tangent_worst, 1.0) << describe(errors);
  // Every frame read once, the reference frame included.
  EXPECT_EQ(frames.reads, 48);
}

using SmallShot = GraphShot;

TEST_F(SmallShot, DestinationCurvesFollowThePlateOnInputDstReadThroughTheGraph) {
  const MovingPlate plate(kCoffee, PlatePath{480, 270});
  plate.write_frames(this->path("plate.####.png"));
  const StrokeSet features = coffee_curves(plate);
  const StrokeSet still = moved_curves(plate, features, 1);
  // The source curves lie on a still picture, the destination curves on the
  // moving plate, on input 1.
  const auto graph = this->graph(shot_script(1, 48, "plate.####.png", 1, "plate.0001.png",
                                             knob_text(still), knob_text(features)));
  TrackJob job(*graph, "Morph", "dstgrid", range(1, 48));
  int last_done = 0, total = 0;
  TrackObserver observer;
  observer.progress = [&](int done, int of, int) {
    EXPECT_EQ(done, last_done + 1);
    last_done = done, total = of;
  };
  const TrackResult result = job.run(observer);
  EXPECT_EQ(last_done, 47);
  EXPECT_EQ(total, 47);
  EXPECT_THAT(result.stops, IsEmpty());
  const PointErrors errors =
      measure(plate, read_knob(result.knob_text), features, all_curves(features), 2, 48);
  expect_within_targets(errors);

  // Applied, the keys are the knob's and one undo takes them away; the
  // source curves are not touched.
  Zy::Host::Node& node = *graph->find("Morph");
  const std::string before = Zy::Host::knob_script_text(*node.knob("dstgrid"));
  const std::string source = Zy::Host::knob_script_text(*node.knob("srcgrid"));
  apply_track(node, result);
  EXPECT_EQ(Zy::Host::knob_script_text(*node.knob("dstgrid")), result.knob_text);
  EXPECT_EQ(Zy::Host::knob_script_text(*node.knob("srcgrid")), source);
  EXPECT_TRUE(node.undo_stack().undo());
  EXPECT_EQ(Zy::Host::knob_script_text(*node.knob("dstgrid")), before);
}

TEST(KnownMotion, BackwardFromAKeyAtTheLastFrame) {
  const MovingPlate plate(kCoffee, PlatePath{960, 540});
  const StrokeSet features = coffee_curves(plate);
  KeyshapeTable keys;
  set_keyshape(keys, 48, moved_curves(plate, features, 48));
  PlateFrames frames(plate);
  const TrackResult result = track_knob("srcgrid", knob_text(features, keys), frames,
                                        range(1, 48, TrackDirection::Backward));
  EXPECT_THAT(result.stops, IsEmpty());
  const KnobValue tracked = read_knob(result.knob_text);
  const PointErrors errors = measure(plate, tracked, features, all_curves(features), 1, 47);
  expect_within_targets(errors);
  // The reference key stays as it was; every other frame got a key.
  EXPECT_EQ(knob_text(curves_at(tracked, 48)),
            knob_text(curves_at(read_knob(knob_text(features, keys)), 48)));
  EXPECT_EQ(result.keyed.size(), 47u);
  EXPECT_EQ(result.keyed.front(), 1);
  EXPECT_EQ(result.keyed.back(), 47);
}

TEST(KnownMotion, BetweenTwoKeysLandsExactlyOnBoth) {
  const MovingPlate plate(kCoffee, PlatePath{960, 540});
  const StrokeSet features = coffee_curves(plate);
  // At the last key the user put every curve 3 pixels right and 2 down of
  // where the footage has it: the track must end there and blend into it.
  const Point2 correction{3, -2};
  StrokeSet last = moved_curves(plate, features, 48);
  for (Stroke& curve : last.curves)
    for (ControlPoint& p : curve.points)
      p.x += static_cast<float>(correction.x), p.y += static_cast<float>(correction.y);
  KeyshapeTable keys;
  set_keyshape(keys, 1, features);
  set_keyshape(keys, 48, last);
  const KnobValue given = read_knob(knob_text(features, keys));
  PlateFrames frames(plate);
  int total = 0;
  TrackObserver observer;
  observer.progress = [&](int, int of, int) { total = of; };
  const TrackResult result = track_knob("srcgrid", knob_text(features, keys), frames,
                                        range(1, 48, TrackDirection::Between), observer);
  EXPECT_EQ(total, 94);  // forward and backward over 47 frames each
  EXPECT_THAT(result.stops, IsEmpty());
  const KnobValue tracked = read_knob(result.knob_text);
  for (const int key : {1, 48})
    EXPECT_EQ(knob_text(curves_at(tracked, key)), knob_text(curves_at(given, key)))
        << "the key at frame " << key << " changed";
  // In between, the forward track (on the footage) fades into the backward
  // one (on the footage moved by the correction at the last frame).
  const Expected blended = [&](int f, Point2 p) {
    const double w = (f - 1) / 47.0;
    const Point2 corrected = plate.origin(48, plate.truth(48, p) + correction);
    return plate.truth(f, p) * (1 - w) + plate.truth(f, corrected) * w;
  };
  const PointErrors errors =
      measure(plate, tracked, features, all_curves(features), 2, 47, blended);
  expect_within_targets(errors);
  EXPECT_EQ(result.keyed.size(), 46u);
}

// Each motion model follows footage that moves the way it describes.
struct ModelCase {
  MotionModel model;
  double rotation, zoom, bend;
};

class TrackModels : public ::testing::TestWithParam<ModelCase> {};

TEST_P(TrackModels, FollowTheFootageTheyDescribe) {
  PlatePath path{960, 540, 24};
  path.rotation = GetParam().rotation, path.zoom = GetParam().zoom, path.bend = GetParam().bend;
  const MovingPlate plate(kCoffee, path);
  const StrokeSet features = coffee_curves(plate);
  PlateFrames frames(plate);
  TrackRequest request = range(1, 24);
  request.settings.motion = GetParam().model;
  const TrackResult result = track_knob("srcgrid", knob_text(features), frames, request);
  EXPECT_THAT(result.stops, IsEmpty());
  const PointErrors errors =
      measure(plate, read_knob(result.knob_text), features, all_curves(features), 2, 24);
  expect_within_targets(errors);
}

INSTANTIATE_TEST_SUITE_P(KnownMotion, TrackModels,
                         ::testing::Values(ModelCase{MotionModel::Translation, 0, 0, 0},
                                           ModelCase{MotionModel::Similarity, 6, -0.08, 0},
                                           ModelCase{MotionModel::Affine, 6, -0.08, 3},
                                           ModelCase{MotionModel::Perspective, 6, -0.08, 3}),
                         [](const auto& info) { return motion_model_name(info.param.model); });

}  // namespace
}  // namespace morvane_test
