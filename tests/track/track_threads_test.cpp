// SPDX-License-Identifier: Apache-2.0
// The tracker's threads: a track on a thread of its own, as a viewer runs it,
// gives the keys that one on the calling thread gives, its frames read on
// other threads all the while. Labelled parallel: it runs under
// ThreadSanitizer.
#include <gmock/gmock.h>

#include <thread>

#include "track_fixture.h"

namespace morvane_test {
namespace {

TEST(TrackThreads, AnotherThreadGivesTheSameKeys) {
  const MovingPlate plate(kCoffee, PlatePath{320, 180, 8});
  const std::string text = knob_text(coffee_curves(plate));
  TrackRequest request;
  request.first = 1, request.last = 8;
  PlateFrames frames(plate);
  const TrackResult here = track_knob("srcgrid", text, frames, request);
  TrackResult there;
  std::thread([&] {
    PlateFrames own(plate);
    there = track_knob("srcgrid", text, own, request);
  }).join();
  EXPECT_FALSE(here.knob_text.empty());
  EXPECT_EQ(there.knob_text, here.knob_text);
}

}  // namespace
}  // namespace morvane_test
