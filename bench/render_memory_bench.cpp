// SPDX-License-Identifier: Apache-2.0
// Peak resident memory of one 4096 x 2160 RGBA float render in mode
// "srcwarp", against the size of input plus output. Its own program, so that
// the peak (getrusage's ru_maxrss) holds nothing but this render.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <memory>
#include <string>

#include "Zy/Host/Node.h"
#include "Zy/Host/PlaneSource.h"
#include "Zy/Host/PluginLoader.h"
#include "Zy/Host/RowEngine.h"
#include "node/morvane_iop.h"

namespace {

using namespace Zy::Host;
using namespace Zarn::Morvane;

// Renders one warped frame and reports the process's peak memory beside the size of its input and
// output planes. The peak is a high-water mark that never falls, so it is read once before the
// image and node are built and again after the render.
double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_PeakMemory4K(benchmark::State& state) {
  constexpr int w = 4096, h = 2160;
  PluginLoader loader;
  loader.load(std::string(MORVANE_PLUGIN_DIR) + "/Morvane.so");
  const double before = peak_mib();
  auto image = std::make_unique<PlaneSource>(nullptr);
  {
    // A second input plane alive during the render would raise the peak, so this one is confined
    // to the block and handed over with a move.
    ImagePlane plane(Box(0, 0, w, h), Mask_RGBA);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float* p = plane.writable_pixel(x, y);
        p[0] = 0.5f + 0.5f * std::sin(x * 0.05f), p[1] = 0.5f, p[2] = 0.25f, p[3] = 1.0f;
      }
    image->set_image(std::move(plane), Format(w, h));
  }
  Zy::Host::Node node("Morvane", "Morvane1");
  auto* op = static_cast<MorvaneIop*>(node.op());
  op->set_input(0, image.get());
  op->showwhat = Show_SrcWarp;
  // Lays 25 curves on a 5 x 5 grid from 10% to 90% of the frame: curve 7 is column 2, row 1 and
  // starts at (2048, 648).
  for (int c = 0; c < 25; ++c) {
    const float x = w * (0.1f + 0.8f * (c % 5) / 4.0f), y = h * (0.1f + 0.8f * (c / 5) / 4.0f);
    Stroke src;
    src.points = {{x, y, 0, 0, 0, 0, 0}, {x + 300, y + 100, 0, 0, 0, 0, 0}};
    Stroke dst = src;
    for (auto& p : dst.points) p.x += 25, p.y -= 10;
    op->warp_geo.src_curves->curves.push_back(src);
    op->warp_geo.dst_curves->curves.push_back(dst);
  }
  RenderOptions options;
  for (auto _ : state) {
    ImagePlane out = render(*op, OutputContext(), Mask_RGBA, options);
    benchmark::DoNotOptimize(out.pixel(0, 0));
  }
  // 4 channels of 4 bytes over 4096 x 2160 pixels make 135 MiB, so input plus output is 270 MiB.
  const double frame_mib = 4.0 * sizeof(float) * w * h / (1024.0 * 1024.0);
  state.counters["peak_MiB"] = peak_mib();
  // Reported on its own and not subtracted, so the ratio below includes the program and the loaded
  // plug-in.
  state.counters["process_before_MiB"] = before;
  state.counters["input+output_MiB"] = 2 * frame_mib;
  state.counters["peak/(input+output)"] = peak_mib() / (2 * frame_mib);
}
BENCHMARK(BM_PeakMemory4K)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
