// SPDX-License-Identifier: Apache-2.0
// Something passes in front of the footage: a flat box hides part of a curve
// for some frames. The confidence rule holds a curve that keeps enough of its
// samples (its hidden points follow the rest) and stops one that does not at
// its last good frame; either way it says which curve, frames and why, and
// the other curves go on as before.
#include <gmock/gmock.h>

#include "track_fixture.h"

namespace morvane_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr int kFirstHidden = 20, kLastHidden = 27;
constexpr int kSaucer = 4, kHandle = 3;  // curves 5 and 4 in the user's words

const PlatePath kHalfHd{960, 540};

// The box that holds curve c of `features` at every frame from first to
// last, grown by `margin` pixels.
Zy::Image::Box cover(const MovingPlate& plate, const StrokeSet& features, int c, int first,
                     int last, int margin) {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (int f = first; f <= last; ++f)
    for (const ControlPoint& p : features.curves[static_cast<size_t>(c)].points) {
      const Point2 at = plate.truth(f, {p.x, p.y});
      x0 = std::min(x0, at.x), y0 = std::min(y0, at.y);
      x1 = std::max(x1, at.x), y1 = std::max(y1, at.y);
    }
  return Zy::Image::Box(static_cast<int>(x0) - margin, static_cast<int>(y0) - margin,
                        static_cast<int>(x1) + margin, static_cast<int>(y1) + margin);
}

std::vector<int> others(const StrokeSet& features, int hidden) {
  std::vector<int> rest;
  for (int c : all_curves(features))
    if (c != hidden) rest.push_back(c);
  return rest;
}

TEST(Occlusion, ACurveWithAThirdHiddenHoldsAndSaysSo) {
  MovingPlate plate(kCoffee, kHalfHd);
  const StrokeSet features = coffee_curves(plate);
  // The left of the saucer's rim, from frame 20 to 27: everything left of
  // the photograph's column 168 in frame 1 (the plate moves right past it).
  const double edge = plate.in_first_frame({168, 0}).x;
  plate.occluders.push_back(
      {kFirstHidden, kLastHidden, Zy::Image::Box(0, 0, static_cast<int>(edge), 540)});
  PlateFrames frames(plate);
  TrackRequest request;
  request.first = 1, request.last = 48;
  const TrackResult result = track_knob("srcgrid", knob_text(features), frames, request);
  EXPECT_THAT(result.stops, IsEmpty());
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_THAT(result.notes[0], StartsWith("srcgrid curve 5 lost up to "));
  EXPECT_THAT(result.notes[0], HasSubstr(" samples at frames 20 to 27; its points there followed "
                                         "the rest of the curve."));
  const KnobValue tracked = read_knob(result.knob_text);
  const PointErrors hidden =
      measure(plate, tracked, features, {kSaucer}, kFirstHidden, kLastHidden);
  EXPECT_LE(hidden.worst, 1.0) << describe(hidden);
  // Uncovered again, it lands back on the footage.
  const PointErrors after = measure(plate, tracked, features, {kSaucer}, kLastHidden + 1, 48);
  EXPECT_LE(after.worst, 1.0) << describe(after);
  const PointErrors rest = measure(plate, tracked, features, others(features, kSaucer), 2, 48);
  expect_within_targets(rest);
}

TEST(Occlusion, AWhollyHiddenCurveStopsAtItsLastGoodFrameAndTheOthersGoOn) {
  MovingPlate plate(kCoffee, kHalfHd);
  const StrokeSet features = coffee_curves(plate);
  plate.occluders.push_back(
      {kFirstHidden, kLastHidden, cover(plate, features, kHandle, kFirstHidden, kLastHidden, 6)});
  PlateFrames frames(plate);
  TrackRequest request;
  request.first = 1, request.last = 48;
  const TrackResult result = track_knob("srcgrid", knob_text(features), frames, request);
  ASSERT_EQ(result.stops.size(), 1u);
  EXPECT_EQ(result.stops[0].curve, kHandle);
  EXPECT_EQ(result.stops[0].last_good_frame, kFirstHidden - 1);
  std::vector<std::string> stops;
  for (const std::string& note : result.notes)
    if (note.find(" stops at ") != std::string::npos) stops.push_back(note);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_THAT(stops[0],
              StartsWith("srcgrid curve 4 stops at frame 19, its last good frame: only "));
  EXPECT_THAT(stops[0], HasSubstr("could be followed reliably into frame 20, fewer than 50%; it "
                                  "holds that shape to frame 48."));
  const KnobValue tracked = read_knob(result.knob_text);
  // Up to its stop it followed the footage; from there on its keys hold.
  const PointErrors before = measure(plate, tracked, features, {kHandle}, 2, kFirstHidden - 1);
  EXPECT_LE(before.worst, 1.0) << describe(before);
  const StrokeSet held = curves_at(tracked, kFirstHidden - 1);
  for (int f = kFirstHidden; f <= 48; ++f) {
    const StrokeSet at = curves_at(tracked, f);
    StrokeSet a, b;
    a.curves = {at.curves[kHandle]};
    b.curves = {held.curves[kHandle]};
    EXPECT_EQ(knob_text(a), knob_text(b)) << "frame " << f;
  }
  const PointErrors rest = measure(plate, tracked, features, others(features, kHandle), 2, 48);
  expect_within_targets(rest);
}

}  // namespace
}  // namespace morvane_test
