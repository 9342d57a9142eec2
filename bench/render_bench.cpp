// SPDX-License-Identifier: Apache-2.0
// The warp rendered through the host: mode "srcwarp" on a 1920 x 1080 RGBA
// float image with 200 correspondences (25 open two-point curves at curve
// resolution 7), on 1 to 15 threads, wall time per frame. The node is loaded
// with dlopen as the host does; the fit runs once, in the first validation.
#include <benchmark/benchmark.h>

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

// A smooth image with detail in every channel.
std::unique_ptr<PlaneSource> make_image(int w, int h) {
  ImagePlane plane(Box(0, 0, w, h), Mask_RGBA);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float* p = plane.writable_pixel(x, y);
      p[0] = 0.5f + 0.5f * std::sin(x * 0.05f);
      p[1] = 0.5f + 0.5f * std::cos(y * 0.07f);
      p[2] = static_cast<float>((x / 16 + y / 16) % 2);
      p[3] = 1.0f;
    }
  auto source = std::make_unique<PlaneSource>(nullptr);
  source->set_image(std::move(plane), Format(w, h));
  return source;
}

struct Scene {
  std::unique_ptr<PlaneSource> image;
  std::unique_ptr<Zy::Host::Node> node;
  MorvaneIop* op() const { return static_cast<MorvaneIop*>(node->op()); }
};

// 25 two-point curves over the frame, each destination curve moved by up to
// 20 pixels: 8 correspondences per curve at curve resolution 7.
Scene make_scene(int w, int h) {
  PluginLoader::load(std::string(MORVANE_PLUGIN_DIR) + "/Morvane.so");
  Scene s{make_image(w, h), std::make_unique<Zy::Host::Node>("Morvane", "Morvane1")};
  MorvaneIop* op = s.op();
  op->set_input(0, s.image.get());
  op->showwhat = Show_SrcWarp;
  for (int c = 0; c < 25; ++c) {
    const float x = w * (0.1f + 0.8f * (c % 5) / 4.0f), y = h * (0.1f + 0.8f * (c / 5) / 4.0f);
    Stroke src;
    src.points = {{x, y, 0, 0, 30, 10, 0}, {x + 0.08f * w, y + 0.05f * h, -30, 0, 0, 0, 0}};
    Stroke dst = src;
    for (auto& p : dst.points) p.x += 20 * std::sin(c * 1.3f), p.y += 15 * std::cos(c * 0.7f);
    op->warp_geo.src_curves->curves.push_back(src);
    op->warp_geo.dst_curves->curves.push_back(dst);
  }
  return s;
}

void BM_SrcWarp1080p(benchmark::State& state) {
  Scene scene = make_scene(1920, 1080);
  RenderOptions options;
  options.threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ImagePlane out = render(*scene.op(), OutputContext(), Mask_RGBA, options);
    benchmark::DoNotOptimize(out.pixel(960, 540));
  }
  state.counters["correspondences"] =
      static_cast<double>(scene.op()->warp_geo.spline_x.points.size());
  state.counters["Mpixel/s"] =
      benchmark::Counter(1920.0 * 1080.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SrcWarp1080p)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
