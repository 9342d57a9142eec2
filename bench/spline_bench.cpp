// SPDX-License-Identifier: Apache-2.0
// The warp's two hot paths: rebuilding both displacement splines (the fast
// shared solve against the plain two-vnl_svd fit) and mapping one position
// through both splines. Correspondences lie along smooth closed curves over
// a 1920 x 1080 frame, 84 per curve as a 12-point curve gives at curve_res 7,
// with displacements of up to about 20 pixels. The BLAS library runs on the
// calling thread, as in the morvane program, so every figure is for one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "apps/morvane/serial_blas.h"
#include "tests/warp/reference_spline.h"
#include "warp/spline_pair.h"

namespace {

using Zy::Image::Vector3;
using Zy::Math::Spline;

struct Correspondences {
  std::vector<Vector3> x, y;
};

Correspondences along_curves(size_t n) {
  Correspondences c;
  for (size_t i = 0; i < n; ++i) {
    const size_t curve = i / 84;
    const float t = static_cast<float>(i % 84) / 84.0f;
    const float cx = 180.0f + static_cast<float>(curve % 5) * 390.0f;
    const float cy = 140.0f + static_cast<float>(curve / 5 % 4) * 260.0f;
    const float phase = static_cast<float>(curve);
    const float x = cx + 150.0f * std::cos(6.2831853f * t + phase);
    const float y = cy + 90.0f * std::sin(6.2831853f * t * 1.3f + phase) + 2.0f * (curve / 20);
    c.x.emplace_back(x, y, 15.0f * std::sin(x / 300.0f) + 4.0f * std::cos(y / 90.0f));
    c.y.emplace_back(x, y, 10.0f * std::cos(y / 200.0f) - 5.0f * std::sin(x / 150.0f));
  }
  return c;
}

void BM_RebuildBothSplines(benchmark::State& state) {
  const Correspondences c = along_curves(static_cast<size_t>(state.range(0)));
  Spline sx, sy;
  for (auto _ : state) {
    sx.points = c.x;
    sy.points = c.y;
    benchmark::DoNotOptimize(Zy::Math::fit_spline_pair(sx, sy));
  }
}
BENCHMARK(BM_RebuildBothSplines)
    ->Arg(100)
    ->Arg(400)
    ->Arg(800)
    ->Arg(1600)
    ->Arg(3200)
    ->Unit(benchmark::kMillisecond);

void BM_RebuildBothSplinesReference(benchmark::State& state) {
  const Correspondences c = along_curves(static_cast<size_t>(state.range(0)));
  Zy::Math::Reference::ReferenceSpline sx, sy;
  for (auto _ : state) {
    sx.points = c.x;
    sy.points = c.y;
    benchmark::DoNotOptimize(sx.fit());
    benchmark::DoNotOptimize(sy.fit());
  }
}
BENCHMARK(BM_RebuildBothSplinesReference)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildBothSplinesReference)->Arg(800)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildBothSplinesReference)->Arg(1600)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MapOnePosition(benchmark::State& state) {
  const Correspondences c = along_curves(static_cast<size_t>(state.range(0)));
  Spline sx, sy;
  sx.points = c.x;
  sy.points = c.y;
  if (!Zy::Math::fit_spline_pair(sx, sy)) state.SkipWithError("The benchmark's fit failed.");
  double x = 0.5, y = 0.5;
  for (auto _ : state) {
    const Zy::Math::PairValue v = Zy::Math::evaluate_shared(sx, sy, x, y);
    benchmark::DoNotOptimize(v);
    x = x < 1919.0 ? x + 1.0 : 0.5;  // walk a row, as the pixel engine does
  }
}
BENCHMARK(BM_MapOnePosition)->Arg(200)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  morvane::use_serial_blas();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
