// SPDX-License-Identifier: Apache-2.0
// The viewer's costs with Mesa's software renderer on one core
// (LP_NUM_THREADS=1, under taskset): one redraw of a Morvane node whose
// source knob holds 50 curves of 100 points (with no point selected, and
// with every point selected, so every tangent handle is drawn too), the
// frame of a drag (the pointer moves a point, the viewer redraws), the pass
// that registers those handles for an event, and one pick among them. The
// CPU column is the whole process's: Mesa rasterises on a thread of its own.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "Zy/Host/GeneratedSources.h"
#include "Zy/Host/Node.h"
#include "Zy/Host/OffscreenGL.h"
#include "Zy/Host/PluginLoader.h"
#include "Zy/Host/Viewer.h"
#include "curves/grid_knob.h"
#include "node/morvane_iop.h"

namespace {

using namespace Zy::Host;
using Zy::Host::Node;

constexpr int kCurves = 50, kPoints = 100, kWidth = 1920, kHeight = 1080;

struct Fixture {
  Fixture() : gl(kWidth, kHeight) {
    PluginLoader::load(std::string(MORVANE_PLUGIN_DIR) + "/Morvane.so");
    node = std::make_unique<Node>("Morvane", "Morvane1");
    source = std::make_unique<Node>("Gradient", "Gradient1");
    auto* gradient = static_cast<GradientSource*>(source->op());
    gradient->width = kWidth, gradient->height = kHeight;
    auto* morvane = static_cast<Zarn::Morvane::MorvaneIop*>(node->op());
    morvane->set_input(0, gradient);
    node->set_knob("showwhat", "src");  // the image alone: the handles are what is measured
    Zarn::Morvane::Grid_Knob& knob = *morvane->src_knob;
    knob.current_curves.curves.clear();
    for (int c = 0; c < kCurves; ++c) {
      Zarn::Morvane::Stroke curve;
      for (int p = 0; p < kPoints; ++p) {
        Zarn::Morvane::ControlPoint point{};
        const double a = 2.0 * M_PI * p / kPoints;
        point.x = static_cast<float>(960.0 + (100.0 + 8.0 * c) * std::cos(a));
        point.y = static_cast<float>(540.0 + (60.0 + 8.0 * c) * std::sin(a));
        point.in_dx = static_cast<float>(4.0 * std::sin(a));
        point.in_dy = static_cast<float>(-4.0 * std::cos(a));
        point.out_dx = -point.in_dx, point.out_dy = -point.in_dy;
        curve.points.push_back(point);
      }
      curve.flags = 1;  // closed
      knob.current_curves.curves.push_back(curve);
    }
    knob.keyshapes.clear();
    viewer.set_node(node.get());
    viewer.set_size(kWidth, kHeight);
    viewer.set_view(1.0f, Vector2(0.0f, 0.0f));
  }
  void select_all(bool all) {
    viewer.clear_selection();
    if (!all) return;
    for (const Handle& h : viewer.registered_handles().handles())
      if (h.kind == Zy::Image::Knob::SELECTABLE) viewer.select(h.key());
  }

  Zarn::Morvane::Grid_Knob& knob() {
    return *static_cast<Zarn::Morvane::MorvaneIop*>(node->op())->src_knob;
  }

  OffscreenGL gl;
  std::unique_ptr<Node> node, source;
  Viewer viewer;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_Redraw(benchmark::State& state) {
  Fixture& f = fixture();
  f.select_all(state.range(0) != 0);
  f.gl.make_current();
  f.viewer.draw();  // textures and shaders are made once
  for (auto _ : state) {
    f.viewer.draw();
    ::glFinish();
  }
  state.counters["handles"] = static_cast<double>(f.viewer.registered_handles().handles().size());
}
BENCHMARK(BM_Redraw)
    ->ArgName("all_selected")
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// A frame of a drag: the pointer moves the first point of the middle curve,
// or every point, back and forth by a pixel, and the viewer redraws the
// changed curves.
void BM_DragRedraw(benchmark::State& state) {
  Fixture& f = fixture();
  f.select_all(false);
  f.gl.make_current();
  const Zarn::Morvane::ControlPoint& p = f.knob().current_curves.curves[kCurves / 2].points[0];
  const Vector2 at = f.viewer.to_viewer(Vector2(p.x, p.y));
  f.viewer.press(at.x, at.y, 1, 0);  // selects that point alone
  if (state.range(0)) f.select_all(true);
  f.viewer.draw();
  int step = 0;
  for (auto _ : state) {
    f.viewer.drag(at.x + static_cast<float>(++step % 2), at.y, 0);
    f.viewer.draw();
    ::glFinish();
  }
  f.viewer.release(at.x, at.y, 0);
  f.node->undo_stack().undo();
}
BENCHMARK(BM_DragRedraw)
    ->ArgName("all_selected")
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// What every event costs before its pick: the knobs register their handles.
void BM_RegisterHandles(benchmark::State& state) {
  Fixture& f = fixture();
  f.select_all(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(f.viewer.registered_handles().handles().size());
}
BENCHMARK(BM_RegisterHandles)
    ->ArgName("all_selected")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_Pick(benchmark::State& state) {
  Fixture& f = fixture();
  f.select_all(state.range(1) != 0);
  const HandleRegistry& registry = f.viewer.registered_handles();
  // A point of the middle curve, and empty space (every handle is looked at).
  const Vector2 at = state.range(0) ? Vector2(5.0f, 5.0f) : Vector2(960.0f + 300.0f, 540.0f);
  for (auto _ : state) benchmark::DoNotOptimize(registry.pick(at, true));
  state.counters["handles"] = static_cast<double>(registry.handles().size());
}
BENCHMARK(BM_Pick)
    ->ArgNames({"miss", "all_selected"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Mesa's software renderer on one core, as the figures are stated.
  setenv("LP_NUM_THREADS", "1", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
