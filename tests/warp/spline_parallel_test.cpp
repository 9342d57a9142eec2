// SPDX-License-Identifier: Apache-2.0
// Fits on several threads at once (an interactive viewer rendering in the
// background while another operator validates): each gets the numbers it
// gets alone, and none changes the BLAS library's process-wide settings.
// Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cblas.h>

#include <cmath>
#include <thread>
#include <vector>

#include "warp/spline_pair.h"

namespace Zy::Math {
namespace {

using Zy::Image::Vector3;

struct Pair {
  Spline x, y;
};

// n samples along a wavy closed curve, different for every seed.
void fill(Pair& p, size_t n, int seed) {
  p.x.points.clear();
  p.y.points.clear();
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    const float x = 960.0f + (300.0f + 20.0f * seed) * std::cos(6.2831853f * t);
    const float y = 540.0f + 200.0f * std::sin(6.2831853f * t * (1.0f + 0.1f * seed));
    p.x.points.emplace_back(x, y, 10.0f * std::sin(x / (100.0f + seed)));
    p.y.points.emplace_back(x, y, 8.0f * std::cos(y / (90.0f + seed)));
  }
}

TEST(ParallelFit, FitsOnSeveralThreadsGetTheirOwnNumbers) {
  constexpr int kThreads = 4;
  // Large enough for the factorisation to use blocked BLAS calls, and one
  // nearly coincident pair so that some fits also take the spectral solve.
  constexpr size_t kPoints = 260;
  std::vector<Pair> alone(kThreads), together(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    fill(alone[t], kPoints, t);
    if (t % 2 == 1) alone[t].x.points[7] = alone[t].x.points[8];
    if (t % 2 == 1) alone[t].y.points[7] = alone[t].y.points[8];
    ASSERT_TRUE(fit_spline_pair(alone[t].x, alone[t].y)) << t;
  }
  const int blas_threads = openblas_get_num_threads();

  for (int round = 0; round < 3; ++round) {
    std::vector<std::thread> threads;
    std::vector<char> fitted(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
      together[t].x.points = alone[t].x.points;
      together[t].y.points = alone[t].y.points;
      threads.emplace_back([&, t] { fitted[t] = fit_spline_pair(together[t].x, together[t].y); });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
      SCOPED_TRACE(testing::Message() << "round " << round << " fit " << t);
      ASSERT_TRUE(fitted[t]);
      for (const auto& [px, py] :
           std::vector<std::pair<double, double>>{{0.5, 0.5}, {960, 540}, {1500.25, 300.75}}) {
        const PairValue a = evaluate_shared(alone[t].x, alone[t].y, px, py);
        const PairValue b = evaluate_shared(together[t].x, together[t].y, px, py);
        EXPECT_NEAR(a.x, b.x, 1e-9 * (1.0 + std::abs(a.x)));
        EXPECT_NEAR(a.y, b.y, 1e-9 * (1.0 + std::abs(a.y)));
      }
    }
  }
  EXPECT_EQ(openblas_get_num_threads(), blas_threads);
}

}  // namespace
}  // namespace Zy::Math
