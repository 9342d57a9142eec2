// SPDX-License-Identifier: Apache-2.0
// The tracker's threads: a track on a thread of its own, as a viewer runs it,
// gives the keys that one on the calling thread gives, its frames read on
// other threads all the while. Labelled parallel: it runs under
// ThreadSanitizer.
#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "graph_shot.h"
#include "track/track_job.h"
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

using TrackJobThreads = GraphShot;

TEST_F(TrackJobThreads, AJobOnAWorkerThreadReadsAheadAndGivesTheKeysOfTheCallingThread) {
  const MovingPlate plate(kCoffee, PlatePath{320, 180, 10});
  plate.write_frames(path("plate.####.png"));
  const StrokeSet features = coffee_curves(plate);
  // Both ends keyed, and tracked between them: the job reads the shot twice,
  // both ways.
  KeyshapeTable keys;
  set_keyshape(keys, 1, features);
  set_keyshape(keys, 10, moved_curves(plate, features, 10));
  const std::string script = shot_script(1, 10, "plate.####.png", 0, "plate.0001.png",
                                         knob_text(features, keys), knob_text(features));
  TrackRequest request;
  request.first = 1, request.last = 10, request.direction = TrackDirection::Between;
  const auto here_graph = graph(script), there_graph = graph(script);
  const TrackResult here = TrackJob(*here_graph, "Morph", "srcgrid", request).run();
  // As a viewer runs it: the job made on one thread, run on another.
  TrackJob job(*there_graph, "Morph", "srcgrid", request);
  std::atomic<int> frames{0};
  TrackObserver observer;
  observer.progress = [&](int done, int, int) { frames = done; };
  TrackResult there;
  std::thread([&] { there = job.run(observer); }).join();
  EXPECT_EQ(frames, 18);
  EXPECT_FALSE(here.knob_text.empty());
  EXPECT_EQ(there.knob_text, here.knob_text);
}

}  // namespace
}  // namespace morvane_test
