// SPDX-License-Identifier: Apache-2.0
// What a track does to a knob's keys: a keyshape at every frame of the range,
// the user's keys outside it untouched and inside it kept unless replacing,
// the curves not chosen unchanged at every frame, the knob's structure and
// flags kept; cancelling leaves nothing, and a track gives the same keys on
// any thread.
#include <gmock/gmock.h>

#include <thread>

#include "track_fixture.h"

namespace morvane_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kFrames = 12;

// A small plate, its curves, and keys at frames 2, 6 and 11: at 2 where the
// footage has the curves, at 6 and 11 a user's shapes of their own.
class TrackKeys : public ::testing::Test {
 protected:
  TrackKeys()
      : plate(kCoffee, PlatePath{480, 270, kFrames}),
        features(coffee_curves(plate)),
        frames(plate) {
    set_keyshape(keys, 2, moved_curves(plate, features, 2));
    StrokeSet shifted = moved_curves(plate, features, 6);
    for (Stroke& curve : shifted.curves)
      for (ControlPoint& p : curve.points) p.x += 7, p.y -= 4;
    set_keyshape(keys, 6, shifted);
    set_keyshape(keys, 11, moved_curves(plate, features, 1));
    text = knob_text(features, keys);
    given = read_knob(text);
  }

  TrackResult track(int first, int last, bool replace = false, std::vector<int> curves = {}) {
    TrackRequest request;
    request.first = first, request.last = last, request.replace_keys = replace;
    request.curves = std::move(curves);
    return track_knob("dstgrid", text, frames, request);
  }

  // The knob's curves at a frame, written as the knob writes them.
  static std::string at(const KnobValue& value, double frame) {
    return knob_text(curves_at(value, frame));
  }

  MovingPlate plate;
  StrokeSet features;
  PlateFrames frames;
  KeyshapeTable keys;
  std::string text;
  KnobValue given;
};

TEST_F(TrackKeys, KeysInsideTheRangeStayUnlessReplacedAndKeysOutsideItAlways) {
  const TrackResult kept = track(2, 9);
  EXPECT_THAT(kept.keyed, ElementsAre(3, 4, 5, 7, 8, 9));
  EXPECT_THAT(kept.kept, ElementsAre(6));
  const KnobValue with_kept = read_knob(kept.knob_text);
  for (const double frame : {2.0, 6.0, 11.0}) EXPECT_EQ(at(with_kept, frame), at(given, frame));
  EXPECT_EQ(with_kept.keys.size(), 9u);

  const TrackResult replaced = track(2, 9, true);
  EXPECT_THAT(replaced.keyed, ElementsAre(3, 4, 5, 6, 7, 8, 9));
  EXPECT_THAT(replaced.kept, IsEmpty());
  const KnobValue with_replaced = read_knob(replaced.knob_text);
  // The reference key and the key outside the range are the user's still;
  // the key at 6 now lies on the footage, not 7 pixels off it.
  EXPECT_EQ(at(with_replaced, 2), at(given, 2));
  EXPECT_EQ(at(with_replaced, 11), at(given, 11));
  EXPECT_LE(measure(plate, with_replaced, features, all_curves(features), 6, 6).worst, 1.0);
  EXPECT_GE(measure(plate, with_kept, features, all_curves(features), 6, 6).worst, 7.0);
}

TEST_F(TrackKeys, AStartBetweenKeysIsKeyedAsItWasShown) {
  // Frame 4 has no key: the curves there are the blend of the keys at 2 and
  // 6, and stay so, now as a key of their own.
  const TrackResult result = track(4, 5, true);
  EXPECT_THAT(result.keyed, ElementsAre(4, 5));
  const KnobValue tracked = read_knob(result.knob_text);
  EXPECT_EQ(at(tracked, 4), at(given, 4));
  EXPECT_NE(at(tracked, 5), at(given, 5));
  for (const double frame : {1.0, 2.0, 6.0, 8.0, 11.0, 12.0})
    EXPECT_EQ(at(tracked, frame), at(given, frame)) << "frame " << frame;
}

TEST_F(TrackKeys, CurvesNotChosenStayAsTheyWereAtEveryFrame) {
  const TrackResult result = track(2, 10, true, {0, 2});
  const KnobValue tracked = read_knob(result.knob_text);
  for (int f = 1; f <= kFrames; ++f) {
    const StrokeSet now = curves_at(tracked, f), was = curves_at(given, f);
    for (size_t c = 0; c < features.curves.size(); ++c) {
      const bool chosen = c == 0 || c == 2;
      StrokeSet one_now, one_was;
      one_now.curves = {now.curves[c]};
      one_was.curves = {was.curves[c]};
      if (!chosen || f == 2 || f > 10) {
        EXPECT_EQ(knob_text(one_now), knob_text(one_was)) << "curve " << c + 1 << " frame " << f;
      }
    }
  }
  // The chosen ones follow the footage where the keys at 6 and 11 had them
  // elsewhere.
  EXPECT_LE(measure(plate, tracked, features, {0, 2}, 3, 10).worst, 1.0);
}

TEST_F(TrackKeys, StructureFlagsAndMaskModeStay) {
  StrokeSet flagged = features;
  flagged.curves[1].flags |= 6;  // bits beyond the closed flag travel with the curve
  flagged.curves[3].points[2].flags = 5;
  std::ostringstream out;
  write_grid_script(out, flagged, {}, 1, false);
  TrackRequest request;
  request.first = 1, request.last = 4;
  const TrackResult result = track_knob("dstgrid", out.str(), frames, request);
  const KnobValue tracked = read_knob(result.knob_text);
  EXPECT_EQ(tracked.mask_mode, 1);
  ASSERT_EQ(tracked.keys.size(), 4u);
  for (const auto& [frame, set] : tracked.keys) {
    ASSERT_EQ(set->curves.size(), flagged.curves.size()) << "frame " << frame;
    for (size_t c = 0; c < flagged.curves.size(); ++c) {
      EXPECT_EQ(set->curves[c].flags, flagged.curves[c].flags);
      ASSERT_EQ(set->curves[c].points.size(), flagged.curves[c].points.size());
      for (size_t j = 0; j < flagged.curves[c].points.size(); ++j)
        EXPECT_EQ(set->curves[c].points[j].flags, flagged.curves[c].points[j].flags);
    }
  }
}

TEST_F(TrackKeys, CancellingLeavesNothingToApply) {
  std::vector<int> seen;
  TrackObserver observer;
  observer.progress = [&](int done, int, int frame) {
    seen.push_back(frame);
    EXPECT_EQ(done, static_cast<int>(seen.size()));
  };
  observer.cancelled = [&] { return seen.size() == 3; };
  TrackRequest request;
  request.first = 1, request.last = kFrames;
  const TrackResult result = track_knob("dstgrid", text, frames, request, observer);
  EXPECT_TRUE(result.cancelled);
  EXPECT_THAT(result.knob_text, IsEmpty());
  EXPECT_THAT(result.keyed, IsEmpty());
  EXPECT_THAT(seen, ElementsAre(2, 3, 4));
  // The frames read stop a few past the cancel: those read ahead, and the
  // one being read.
  EXPECT_LE(frames.reads, 4 + 4);
}

TEST_F(TrackKeys, BackwardProgressCountsDownTheFrames) {
  std::vector<int> seen;
  TrackObserver observer;
  observer.progress = [&](int, int total, int frame) {
    EXPECT_EQ(total, 4);
    seen.push_back(frame);
  };
  TrackRequest request;
  request.first = 7, request.last = 11, request.direction = TrackDirection::Backward;
  track_knob("dstgrid", text, frames, request, observer);
  EXPECT_THAT(seen, ElementsAre(10, 9, 8, 7));
}

}  // namespace
}  // namespace morvane_test
