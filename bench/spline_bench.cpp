// SPDX-License-Identifier: Apache-2.0
// The warp's hot paths: rebuilding both displacement splines (the shared
// solve, directly up to 5000 correspondences and iteratively above, against
// the plain two-vnl_svd fit), building the splines' fast field, and mapping
// positions through both splines, a row of them through the field or term
// by term. Correspondences lie along smooth closed curves over a 1920 x 1080
// frame, 84 per curve as a 12-point curve gives at curve_res 7, with
// displacements of up to about 20 pixels. The BLAS library runs each call on
// the calling thread, as in the morvane program; the fit and the field take
// every core through TBB, and peak_MiB is the process's peak resident
// memory when the benchmark ends (run one alone for its own peak).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/warp/reference_spline.h"
#include "warp/spline_field.h"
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

double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_RebuildBothSplines(benchmark::State& state) {
  const Correspondences c = along_curves(static_cast<size_t>(state.range(0)));
  Spline sx, sy;
  for (auto _ : state) {
    sx.points = c.x;
    sy.points = c.y;
    if (!Zy::Math::fit_spline_pair(sx, sy)) state.SkipWithError("The benchmark's fit failed.");
  }
  state.counters["peak_MiB"] = peak_mib();
}
BENCHMARK(BM_RebuildBothSplines)
    ->Arg(100)
    ->Arg(400)
    ->Arg(800)
    ->Arg(1600)
    ->Arg(3200)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RebuildBothSplines)
    ->Arg(20000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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

void fit(const Correspondences& c, Spline& sx, Spline& sy, benchmark::State& state) {
  sx.points = c.x;
  sy.points = c.y;
  if (!Zy::Math::fit_spline_pair(sx, sy)) state.SkipWithError("The benchmark's fit failed.");
}

void BM_MapOnePosition(benchmark::State& state) {
  Spline sx, sy;
  fit(along_curves(static_cast<size_t>(state.range(0))), sx, sy, state);
  double x = 0.5, y = 0.5;
  for (auto _ : state) {
    const Zy::Math::PairValue v = Zy::Math::evaluate_shared(sx, sy, x, y);
    benchmark::DoNotOptimize(v);
    x = x < 1919.0 ? x + 1.0 : 0.5;  // walk a row, as the pixel engine does
  }
}
BENCHMARK(BM_MapOnePosition)->Arg(200)->Unit(benchmark::kNanosecond);

const Zy::Math::FieldRegion kFrame{-120.0, -68.0, 2040.0, 1148.0};

// The field over the frame, as the warp builds it after each fit.
void BM_BuildField(benchmark::State& state) {
  Spline sx, sy;
  fit(along_curves(static_cast<size_t>(state.range(0))), sx, sy, state);
  Zy::Math::SplinePairField field;
  for (auto _ : state) field.build(sx, sy, kFrame, 1e-6);
  state.counters["leaves"] = static_cast<double>(field.leaves());
}
BENCHMARK(BM_BuildField)
    ->Arg(200)
    ->Arg(3200)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The radial sums of a row of 1920 pixel centres on one core, through the
// field (field 1) or term by term (field 0); per position.
void BM_MapRow(benchmark::State& state) {
  Spline sx, sy;
  fit(along_curves(static_cast<size_t>(state.range(0))), sx, sy, state);
  Zy::Math::SplinePairField field;
  field.build(sx, sy, kFrame, 1e-6);
  std::vector<double> x(1920), sums(2 * x.size());
  std::unique_ptr<bool[]> covered(new bool[x.size()]);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i) + 0.5;
  double y = 0.5;
  for (auto _ : state) {
    if (state.range(1)) {
      field.radial_sums_row(x.data(), x.size(), y, sums.data(), covered.get());
    } else {
      for (size_t i = 0; i + 1 < x.size(); i += 2) {
        const auto v = Zy::Math::evaluate_shared2(sx, sy, x[i], y, x[i + 1], y);
        sums[2 * i] = v[0].x, sums[2 * i + 2] = v[1].x;
      }
    }
    benchmark::DoNotOptimize(sums.data());
    y = y < 1079.0 ? y + 7.0 : 0.5;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1920);
}
BENCHMARK(BM_MapRow)
    ->ArgNames({"correspondences", "field"})
    ->ArgsProduct({{4, 8, 16, 32, 64, 200, 3200, 20000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
