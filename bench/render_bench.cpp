// SPDX-License-Identifier: Apache-2.0
// The warp rendered through the host: mode "srcwarp" on a 1920 x 1080 RGBA
// float image, wall time per frame.
//
// BM_SrcWarp1080p/threads/correspondences/field: the rows of one frame with
// 200 correspondences (25 open two-point curves at curve resolution 7) or
// 3200 (400 of them), on 1 to 15 threads, through the splines' fast field
// (field 1) or term by term as before it (field 0: the same validated warp
// with its field cleared). The fit runs once, in the first validation.
//
// BM_AnimatedSrcWarp1080p/threads/correspondences: a frame whose curves
// moved since the last, so that each frame refits both splines and rebuilds
// the field before its rows: the cost of a frame of an animated warp.
//
// The node is loaded with dlopen as the host does, and the BLAS library runs
// each call on the calling thread, as in the morvane program.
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

// side x side two-point curves over the frame, each within its own cell of
// the grid, each destination curve moved by up to 20 pixels (turned by
// `phase`): 8 correspondences per curve at curve resolution 7. A side of 5
// gives the 200 correspondences of the benchmarks before the field, 20
// gives 3200.
void lay_curves(MorvaneIop* op, int w, int h, int side, float phase) {
  op->warp_geo.src_curves->curves.clear();
  op->warp_geo.dst_curves->curves.clear();
  const float step = 0.8f / static_cast<float>(side - 1);
  const float size = step / 0.2f;  // 1 at a side of 5
  for (int c = 0; c < side * side; ++c) {
    const float x = w * (0.1f + step * (c % side)), y = h * (0.1f + step * (c / side));
    Stroke src;
    src.points = {{x, y, 0, 0, 30 * size, 10 * size, 0},
                  {x + 0.08f * size * w, y + 0.05f * size * h, -30 * size, 0, 0, 0, 0}};
    Stroke dst = src;
    for (auto& p : dst.points)
      p.x += 20 * std::sin(c * 1.3f + phase), p.y += 15 * std::cos(c * 0.7f + phase);
    op->warp_geo.src_curves->curves.push_back(src);
    op->warp_geo.dst_curves->curves.push_back(dst);
  }
}

int side_for(int64_t correspondences) {
  return correspondences >= 3200 ? 20 : 5;
}

Scene make_scene(int w, int h, int side) {
  PluginLoader::load(std::string(MORVANE_PLUGIN_DIR) + "/Morvane.so");
  Scene s{make_image(w, h), std::make_unique<Zy::Host::Node>("Morvane", "Morvane1")};
  MorvaneIop* op = s.op();
  op->set_input(0, s.image.get());
  op->showwhat = Show_SrcWarp;
  lay_curves(op, w, h, side, 0.0f);
  return s;
}

void count(benchmark::State& state, const Scene& scene) {
  state.counters["correspondences"] =
      static_cast<double>(scene.op()->warp_geo.spline_x.points.size());
  state.counters["Mpixel/s"] =
      benchmark::Counter(1920.0 * 1080.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SrcWarp1080p(benchmark::State& state) {
  Scene scene = make_scene(1920, 1080, side_for(state.range(1)));
  RenderOptions options;
  options.threads = static_cast<int>(state.range(0));
  render(*scene.op(), OutputContext(), Mask_RGBA, options);  // validates and fits
  WarpGeo& geo = scene.op()->warp_geo;
  if (geo.field.empty()) state.SkipWithError("The warp has no fast field.");
  if (state.range(2) == 0) geo.field.clear();  // kept so: the hashes do not change
  for (auto _ : state) {
    ImagePlane out = render(*scene.op(), OutputContext(), Mask_RGBA, options);
    benchmark::DoNotOptimize(out.pixel(960, 540));
  }
  count(state, scene);
}
BENCHMARK(BM_SrcWarp1080p)
    ->ArgNames({"threads", "correspondences", "field"})
    ->ArgsProduct({{1, 2, 4, 8, 15}, {200, 3200}, {1}})
    ->ArgsProduct({{15}, {200}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Term by term, 3200 correspondences take seconds a frame: fewer runs.
BENCHMARK(BM_SrcWarp1080p)
    ->ArgNames({"threads", "correspondences", "field"})
    ->Args({15, 3200, 0})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_AnimatedSrcWarp1080p(benchmark::State& state) {
  Scene scene = make_scene(1920, 1080, side_for(state.range(1)));
  RenderOptions options;
  options.threads = static_cast<int>(state.range(0));
  float phase = 0.0f;
  for (auto _ : state) {
    phase += 0.01f;
    lay_curves(scene.op(), 1920, 1080, side_for(state.range(1)), phase);
    ImagePlane out = render(*scene.op(), OutputContext(), Mask_RGBA, options);
    benchmark::DoNotOptimize(out.pixel(960, 540));
  }
  count(state, scene);
}
BENCHMARK(BM_AnimatedSrcWarp1080p)
    ->ArgNames({"threads", "correspondences"})
    ->ArgsProduct({{15}, {200, 3200}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
