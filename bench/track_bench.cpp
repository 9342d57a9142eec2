// SPDX-License-Identifier: Apache-2.0
// Curves that follow the footage, as `morvane track` runs them: 6 closed
// curves of 40 samples each tracked over 48 frames of a 1920 x 1080 moving
// plate, wall time for the whole track with every file read through the
// graph (its PNG frames made once in a scratch folder that is removed at the
// end). The target is 3 s on 15 cores.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "Zy/Host/Graph.h"
#include "Zy/Host/PluginLoader.h"
#include "Zy/Host/Script.h"
#include "curves/grid_script.h"
#include "moving_plate.h"
#include "track/track_job.h"

namespace {

namespace fs = std::filesystem;
using namespace Zarn::Morvane;
using morvane_test::MovingPlate;

constexpr int kFrames = 48;
constexpr int kCurves = 6;
constexpr int kPoints = 5;
constexpr int kSegmentSamples = 8;  // 5 closed segments of 8: 40 samples a curve

// Closed five-point curves around features of the photograph (its own pixels).
std::string curves_on_features(const MovingPlate& plate) {
  const double features[kCurves][3] = {{290, 112, 100}, {288, 145, 60}, {366, 286, 36},
                                       {228, 268, 30},  {120, 250, 40}, {520, 320, 40}};
  StrokeSet set;
  for (const auto& [x, y, r] : features) {
    Stroke curve;
    curve.flags = kStrokeClosed;
    for (int j = 0; j < kPoints; ++j) {
      const double a = 2 * 3.14159265358979 * j / kPoints;
      const morvane_test::Point2 p =
          plate.in_first_frame({x + r * std::cos(a), y + r * std::sin(a)});
      ControlPoint point;
      point.x = static_cast<float>(p.x), point.y = static_cast<float>(p.y);
      curve.points.push_back(point);
    }
    set.curves.push_back(curve);
  }
  std::ostringstream text;
  write_grid_script(text, set, {}, 0, false);
  return text.str();
}

struct Shot {
  fs::path folder;
  std::string script;
};

const Shot& shot() {
  static const Shot made = [] {
    Shot s;
    s.folder = fs::temp_directory_path() / ("morvane-track-bench-" + std::to_string(getpid()));
    fs::create_directories(s.folder);
    const MovingPlate plate(MORVANE_TEST_DATA "/coffee.png", {1920, 1080, kFrames});
    plate.write_frames((s.folder / "plate.####.png").string());
    s.script = "Root { first_frame 1 last_frame " + std::to_string(kFrames) + " }\n" +
               "Read { name Plate file {" + (s.folder / "plate.####.png").string() + "} }\n" +
               "Morvane { name M inputs {Plate Plate}\n srcgrid {" + curves_on_features(plate) +
               "}\n}\n";
    return s;
  }();
  return made;
}

void BM_TrackSixCurvesOverFullHd(benchmark::State& state) {
  Zy::Host::PluginLoader::load_all({MORVANE_PLUGIN_DIR});
  const Shot& s = shot();
  TrackRequest request;
  request.first = 1;
  request.last = kFrames;
  request.settings.sample_spacing = 1e9;
  request.settings.min_segment_samples = kSegmentSamples;
  for (auto _ : state) {
    const Zy::Host::Graph graph(Zy::Host::parse_script(s.script, "bench.zy"));
    TrackJob job(graph, "M", "srcgrid", request);
    const TrackResult result = job.run();
    if (result.keyed.size() != kFrames) state.SkipWithError("The track did not key every frame.");
    benchmark::DoNotOptimize(result.knob_text.data());
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(kFrames),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TrackSixCurvesOverFullHd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(shot().folder, ignored);
  return 0;
}
