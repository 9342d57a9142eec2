// SPDX-License-Identifier: Apache-2.0
// The tracker against footage whose motion is known: curves drawn on the
// features of a photograph that moves, turns, zooms and bends over 48 frames
// land where the footage took those features.
#include <gmock/gmock.h>

#include "track_fixture.h"

namespace morvane_test {
namespace {

std::vector<int> all_curves(const StrokeSet& set) {
  std::vector<int> curves;
  for (size_t c = 0; c < set.curves.size(); ++c) curves.push_back(static_cast<int>(c));
  return curves;
}

TEST(KnownMotion, FullHdCurvesLandOnTheirFeaturesWithoutDrift) {
  const MovingPlate plate(kCoffee, PlatePath{});
  const StrokeSet features = coffee_curves(plate);
  PlateFrames frames(plate);
  TrackRequest request;
  request.first = 1;
  request.last = 48;
  const TrackResult result = track_knob("srcgrid", knob_text(features), frames, request);
  for (const std::string& note : result.notes) ADD_FAILURE() << note;
  const PointErrors errors =
      measure(plate, read_knob(result.knob_text), features, all_curves(features), 2, 48);
  RecordProperty("mean", std::to_string(errors.mean));
  std::cout << "mean " << errors.mean << " worst " << errors.worst << " at frame "
            << errors.worst_frame << " curve " << errors.worst_curve + 1 << " point "
            << errors.worst_point << " drift " << errors.drift() << " tangent "
            << errors.tangent_worst << "\n";
  EXPECT_LE(errors.mean, 0.3);
  EXPECT_LE(errors.worst, 1.0);
  EXPECT_LE(errors.drift(), 0.5);
}

}  // namespace
}  // namespace morvane_test
