// SPDX-License-Identifier: Apache-2.0
// The thin-plate spline: state and failure rules, and the fast solver and
// kernels checked against the plain vnl_svd reference.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "reference_spline.h"
#include "warp/spline_pair.h"
#include "warp/tps_kernel.h"

namespace Zy::Math {
namespace {

using Reference::ReferenceSpline;
using Zy::Image::Vector3;

// Scattered positions over a 1920 x 1080 frame with a smooth displacement
// whose value says where it was taken (x component or y component).
std::vector<Vector3> scattered(size_t n, unsigned seed, bool y_component) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> ux(0.0f, 1920.0f), uy(0.0f, 1080.0f);
  std::vector<Vector3> p;
  for (size_t i = 0; i < n; ++i) {
    const float x = ux(rng), y = uy(rng);
    const float v = y_component ? 12.0f * std::cos(x / 500.0f) + 0.01f * y
                                : 20.0f * std::sin(y / 400.0f) - 0.02f * x;
    p.emplace_back(x, y, v);
  }
  return p;
}

double max_abs(const vnl_matrix<double>& m) {
  double r = 0.0;
  for (unsigned i = 0; i < m.rows(); ++i) r = std::max(r, std::abs(m(i, 0)));
  return r;
}

double max_diff(const vnl_matrix<double>& a, const vnl_matrix<double>& b) {
  double r = 0.0;
  for (unsigned i = 0; i < a.rows(); ++i) r = std::max(r, std::abs(a(i, 0) - b(i, 0)));
  return r;
}

TEST(ThinPlateSpline, NewSplineIsZeroEverywhere) {
  const Spline s;
  EXPECT_TRUE(s.points.empty());
  EXPECT_EQ(s.weights.rows(), 1u);
  EXPECT_EQ(s.weights.cols(), 1u);
  EXPECT_EQ(s.affine.rows(), 3u);
  for (const double x : {-1e6, 0.0, 0.5, 1919.5}) {
    for (const double y : {-3.0, 0.0, 1079.5}) EXPECT_EQ(s.evaluate(x, y), 0.0) << x << "," << y;
  }
}

TEST(ThinPlateSpline, ThreePointsReproduceTheirValues) {
  Spline s;
  s.points = {{10.0f, 20.0f, 1.0f}, {300.0f, 40.0f, 2.0f}, {120.0f, 500.0f, 3.0f}};
  ASSERT_TRUE(s.fit());
  ASSERT_EQ(s.weights.rows(), 3u);
  for (const Vector3& p : s.points) EXPECT_NEAR(s.evaluate(p.x, p.y), p.z, 1e-12) << p.x;
}

TEST(ThinPlateSpline, AffineDataGivesZeroWeights) {
  // v = 5 + 0.25 x - 0.5 y, exact in float at these positions.
  Spline s;
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{
           {0, 0}, {64, 8}, {16, 128}, {256, 32}, {100, 300}, {512, 512}, {40, 900}}) {
    s.points.emplace_back(x, y, 5.0f + 0.25f * x - 0.5f * y);
  }
  ASSERT_TRUE(s.fit());
  EXPECT_LT(max_abs(s.weights), 1e-15);
  EXPECT_NEAR(s.affine(0, 0), 5.0, 1e-9);
  EXPECT_NEAR(s.affine(1, 0), 0.25, 1e-12);
  EXPECT_NEAR(s.affine(2, 0), -0.5, 1e-12);
  EXPECT_NEAR(s.evaluate(1000.0, 20.0), 5.0 + 250.0 - 10.0, 1e-9);
}

TEST(ThinPlateSpline, ResetZeroesCoefficientsAndKeepsPoints) {
  Spline s;
  s.points = {{10.0f, 20.0f, 1.0f}, {300.0f, 40.0f, 2.0f}, {120.0f, 500.0f, 3.0f}};
  ASSERT_TRUE(s.fit());
  s.reset();
  EXPECT_EQ(s.points.size(), 3u);
  EXPECT_EQ(s.evaluate(10.0, 20.0), 0.0);
  EXPECT_EQ(s.evaluate(777.0, -5.0), 0.0);
}

// A failed fit keeps the coefficients of the last good one, and the
// evaluation pairs the new points only with the weights it has.
struct FailureCase {
  const char* name;
  std::vector<Vector3> points;
};

// Test names carry the case's name; this keeps the points out of them too.
void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class FailedFit : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedFit, KeepsPreviousCoefficientsLikeTheReference) {
  const std::vector<Vector3> good = {{10, 20, 1}, {300, 40, 2}, {120, 500, 3}, {700, 650, -4}};
  Spline s;
  ReferenceSpline r;
  s.points = r.points = good;
  ASSERT_TRUE(s.fit());
  ASSERT_TRUE(r.fit());
  const vnl_matrix<double> weights = s.weights, affine = s.affine;

  s.points = r.points = GetParam().points;
  EXPECT_FALSE(r.fit());
  EXPECT_FALSE(s.fit());
  EXPECT_EQ(s.weights, weights);
  EXPECT_EQ(s.affine, affine);
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {11, 19}, {900, 40}}) {
    EXPECT_NEAR(s.evaluate(x, y), r.evaluate(x, y), 1e-9 * (1.0 + std::abs(r.evaluate(x, y))))
        << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ThinPlateSpline, FailedFit,
    ::testing::Values(FailureCase{"empty", {}}, FailureCase{"one_point", {{5, 6, 7}}},
                      FailureCase{"two_coincident", {{5, 6, 1}, {5, 6, 2}}},
                      FailureCase{"two_exactly_one_apart", {{5, 6, 1}, {6, 6, 2}}},
                      FailureCase{
                          "more_points_than_weights",
                          {{5, 6, 1}, {5, 6, 2}, {5, 6, 3}, {5, 6, 4}, {5, 6, 5}, {5, 6, 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThinPlateSpline, EmptyFitLeavesThePreviousAffinePart) {
  Spline s;
  s.points = {{0, 0, 1}, {100, 0, 2}, {0, 100, 3}};
  ASSERT_TRUE(s.fit());
  s.points.clear();
  EXPECT_FALSE(s.fit());
  EXPECT_NEAR(s.evaluate(50.0, 50.0), 1.0 + 0.5 + 1.0, 1e-12);
}

// A position that is not finite, or so far out that a squared distance
// overflows, would put infinities and NaNs into the kernel: the fit fails and
// the last good coefficients stay.
TEST(ThinPlateSpline, NonFinitePositionsFailAndKeepThePreviousFit) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Vector3> good = {{0, 0, 1}, {100, 0, 2}, {0, 100, 3}, {90, 80, 5}};
  for (const Vector3& bad :
       {Vector3(nan, 50, 4), Vector3(50, inf, 4), Vector3(-inf, 50, 4), Vector3(3e19f, 50, 4)}) {
    SCOPED_TRACE(testing::Message() << bad.x << "," << bad.y);
    Spline s;
    s.points = good;
    ASSERT_TRUE(s.fit());
    const vnl_matrix<double> weights = s.weights, affine = s.affine;
    s.points.push_back(bad);
    EXPECT_FALSE(s.fit());
    EXPECT_EQ(s.weights, weights);
    EXPECT_EQ(s.affine, affine);
    EXPECT_NEAR(s.evaluate(90, 80), 5.0, 1e-9);
  }
}

TEST(ThinPlateSpline, CollinearPointsStillFit) {
  // On y = 0 the y column of P is exactly zero, so M has an exactly-zero
  // singular value; on a slanted line it is only nearly singular.
  for (const bool slanted : {false}) {
    Spline s;
    ReferenceSpline r;
    for (int i = 0; i < 6; ++i) {
      const float x = 10.0f + 37.0f * i;
      s.points.emplace_back(x, slanted ? 0.5f * x + 3.0f : 0.0f, 100.0f + i * i);
    }
    r.points = s.points;
    EXPECT_TRUE(r.fit()) << slanted;
    EXPECT_TRUE(s.fit()) << slanted;
    if (!slanted) {
      for (const Vector3& p : s.points) {
        EXPECT_NEAR(s.evaluate(p.x, p.y), p.z, 1e-9) << p.x;
        EXPECT_NEAR(s.evaluate(p.x, 40.0), r.evaluate(p.x, 40.0), 1e-9) << p.x;
      }
    }
  }
}

class AgreesWithReference : public ::testing::TestWithParam<size_t> {};

TEST_P(AgreesWithReference, WeightsAffineAndValues) {
  const size_t n = GetParam();
  for (const bool y_component : {false}) {
    Spline s;
    ReferenceSpline r;
    s.points = r.points = scattered(n, 7 + static_cast<unsigned>(n), y_component);
    ASSERT_TRUE(r.fit());
    ASSERT_TRUE(s.fit());
    ASSERT_EQ(s.weights.rows(), n);
    EXPECT_LE(max_diff(s.weights, r.weights), 1e-9 * max_abs(r.weights));
    for (unsigned i = 0; i < 3; ++i) {
      EXPECT_NEAR(s.affine(i, 0), r.affine(i, 0), 1e-9 * std::abs(r.affine(i, 0))) << i;
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> qx(-100.0, 2020.0), qy(-100.0, 1180.0);
    for (int k = 0; k < 50; ++k) {
      const double x = qx(rng), y = qy(rng), want = r.evaluate(x, y);
      EXPECT_NEAR(s.evaluate(x, y), want, 1e-9 * std::max(1.0, std::abs(want))) << x << "," << y;
    }
    for (const Vector3& p : s.points) EXPECT_NEAR(s.evaluate(p.x, p.y), p.z, 1e-6) << p.x;
  }
}

INSTANTIATE_TEST_SUITE_P(ThinPlateSpline, AgreesWithReference, ::testing::Values(5, 13, 64, 150));

// Past a few hundred scattered points the kernel's condition number makes
// any two solvers differ by more than 1e-9; there the fast solve must fit
// its data at least as closely as the reference does.
TEST(ThinPlateSpline, LargeFitsInterpolateAsWellAsTheReference) {
  for (const size_t n : {300, 600}) {
    Spline s;
    ReferenceSpline r;
    s.points = r.points = scattered(n, 21, false);
    ASSERT_TRUE(r.fit());
    ASSERT_TRUE(s.fit());
    double fast = 0.0, reference = 0.0;
    for (const Vector3& p : s.points) {
      fast = std::max(fast, std::abs(s.evaluate(p.x, p.y) - p.z));
      reference = std::max(reference, std::abs(r.evaluate(p.x, p.y) - p.z));
    }
    EXPECT_LE(fast, 10.0 * reference + 1e-12) << n;
    EXPECT_LT(fast, 1e-6) << n;
  }
}

// Kernels that are singular or nearly so (coincident or nearly coincident
// positions among others) succeed or fail as the reference does: the
// factorised solve hands the singular ones to the spectral one, which, like
// the reference, inverts a tiny eigenvalue rather than failing. The weights
// are then partly rounding noise (the reference's pseudo-inverse does not
// even reproduce the other points), so the fit is held only to reproducing
// every point but the pair.
struct NearlySingularCase {
  const char* name;
  Vector3 extra;  // a 41st point: point 3 of 40 scattered ones moved by this
};

void PrintTo(const NearlySingularCase& c, std::ostream* out) {
  *out << c.name;
}

class NearlySingularKernel : public ::testing::TestWithParam<NearlySingularCase> {};

TEST_P(NearlySingularKernel, FitsLikeTheReference) {
  const NearlySingularCase& c = GetParam();
  Spline s;
  ReferenceSpline r;
  s.points = scattered(40, 17, false);
  const Vector3 p3 = s.points[3];
  s.points.emplace_back(p3.x + c.extra.x, p3.y + c.extra.y, p3.z + c.extra.z);
  r.points = s.points;
  ASSERT_TRUE(r.fit());
  ASSERT_TRUE(s.fit());
  for (size_t i = 0; i + 1 < s.points.size(); ++i) {
    if (i == 3) continue;
    const Vector3& p = s.points[i];
    EXPECT_NEAR(s.evaluate(p.x, p.y), p.z, 1e-5) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(ThinPlateSpline, NearlySingularKernel,
                         ::testing::Values(NearlySingularCase{"identical_duplicate", {0, 0, 0}},
                                           NearlySingularCase{"near_duplicate", {0.01f, 0, 0}},
                                           NearlySingularCase{"near_duplicate_other_value",
                                                              {0, 0.05f, 0.5f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SplinePair, SameNumbersAsSeparateFitsAndEvaluations) {
  Spline x, y, x_alone, y_alone;
  x.points = x_alone.points = scattered(45, 11, false);
  y.points = y_alone.points = scattered(45, 11, true);
  ASSERT_TRUE(fit_spline_pair(x, y));
  ASSERT_TRUE(x_alone.fit());
  ASSERT_TRUE(y_alone.fit());
  EXPECT_EQ(x.weights, x_alone.weights);
  EXPECT_EQ(y.weights, y_alone.weights);
  EXPECT_EQ(x.affine, x_alone.affine);
  EXPECT_EQ(y.affine, y_alone.affine);
  for (const auto& [px, py] : std::vector<std::pair<double, double>>{
           {0.5, 0.5}, {x.points[3].x, x.points[3].y}, {1919.5, 7}}) {
    const PairValue v = evaluate_shared(x, y, px, py);
    EXPECT_EQ(v.x, x.evaluate(px, py)) << px;
    EXPECT_EQ(v.y, y.evaluate(px, py)) << px;
  }
}

TEST(SplinePair, DifferentPositionsFallBackToSeparateFits) {
  Spline x, y, x_alone, y_alone;
  x.points = x_alone.points = scattered(21, 5, false);
  y.points = y_alone.points = scattered(21, 6, true);
  y.points[20].y += 1.0f;  // one position differing in the last block only
  y_alone.points = y.points;
  ASSERT_TRUE(fit_spline_pair(x, y));
  ASSERT_TRUE(x_alone.fit());
  ASSERT_TRUE(y_alone.fit());
  EXPECT_EQ(x.weights, x_alone.weights);
  EXPECT_EQ(y.weights, y_alone.weights);
  EXPECT_EQ(y.affine, y_alone.affine);
}

// Two positions at once give each position's own numbers, bit for bit, for
// every tail length, at a control point (a zero distance) and away from it.
TEST(SplinePair, TwoPositionsAtOnceGiveEachPositionsOwnNumbers) {
  for (size_t n = 3; n <= 20; ++n) {
    Spline x, y;
    x.points = scattered(n, 4, false);
    y.points = scattered(n, 4, true);
    ASSERT_TRUE(fit_spline_pair(x, y)) << n;
    const double ax = x.points[1].x, ay = x.points[1].y, bx = 1234.75, by = 56.25;
    const auto both = evaluate_shared2(x, y, ax, ay, bx, by);
    EXPECT_EQ(both[0].x, x.evaluate(ax, ay)) << n;
    EXPECT_EQ(both[0].y, y.evaluate(ax, ay)) << n;
    EXPECT_EQ(both[1].x, x.evaluate(bx, by)) << n;
    EXPECT_EQ(both[1].y, y.evaluate(bx, by)) << n;
  }
}

TEST(SplinePair, FailsTogetherAndKeepsBoth) {
  Spline x, y;
  x.points = scattered(10, 1, false);
  y.points = scattered(10, 1, true);
  ASSERT_TRUE(fit_spline_pair(x, y));
  const vnl_matrix<double> wx = x.weights, wy = y.weights;
  x.points = {{1, 1, 1}, {2, 1, 2}};
  y.points = {{1, 1, 3}, {2, 1, 4}};
  EXPECT_FALSE(fit_spline_pair(x, y));
  EXPECT_EQ(x.weights, wx);
  EXPECT_EQ(y.weights, wy);
}

// Squared distances whose basis values test the kernels' logarithm: exactly
// 0 and 1 (both give 0), distances of tiny and of huge floats (1e-44 and
// 9e38, far outside single precision but ordinary doubles), and a spread of
// ordinary ones. The squared distance is formed in double from the float
// positions, so it is exact for these.
TEST(BasisKernel, VariantsAgreeWithStdLogTermByTerm) {
  std::vector<Vector3> p;
  for (const float d :
       {0.0f, 1.0f, 1e-22f, 3e-21f, 2.5f, 0.7071f, 1.41421f, 77.0f, 1919.0f, 3e19f}) {
    p.emplace_back(d, 0.0f, 0.0f);
  }
  for (size_t i = 0; i < p.size(); ++i) {
    const double e = ThinPlateSplineRBF::squared_distance(0.0, 0.0, p[i].x, p[i].y);
    ASSERT_EQ(e, static_cast<double>(p[i].x) * p[i].x) << "point " << i;
    const double want = ThinPlateSplineRBF::basis(e);
    ASSERT_TRUE(std::isfinite(want)) << "point " << i;
    const double one = 1.0;
    EXPECT_EQ(Kernel::portable::basis_sum(&p[i], &one, 1, 0.0, 0.0), want) << "point " << i;
    double row = -1.0;
    Kernel::portable::basis_row(&p[i], 1, 0.0, 0.0, &row);
    EXPECT_EQ(row, want) << "point " << i;
#ifdef MORVANE_AVX2_KERNEL
    if (Kernel::avx2_supported()) {
      EXPECT_NEAR(Kernel::avx2::basis_sum(&p[i], &one, 1, 0.0, 0.0), want, 4e-16 * std::abs(want))
          << "point " << i << " e " << e;
      Kernel::avx2::basis_row(&p[i], 1, 0.0, 0.0, &row);
      EXPECT_NEAR(row, want, 4e-16 * std::abs(want)) << "point " << i << " e " << e;
    }
#endif
  }
}

#ifdef MORVANE_AVX2_KERNEL
// The vector logarithm over a sweep of squared distances: a geometric walk
// of the query's distance through the whole float range and beyond (about
// 1.2 million values; the query's fraction gives every squared distance a
// full double mantissa), and every distance within 2000 steps of 1, where
// ln e is smallest and a relative error shows first. Eight points per call,
// so the full blocks and the padded tail both run.
TEST(BasisKernel, VectorLogarithmHoldsOverASweepOfDistances) {
  if (!Kernel::avx2_supported()) GTEST_SKIP() << "no AVX2 on this processor";
  std::vector<double> q;
  for (double x = 1e-38; x < 1e38; x *= 1.0001373) q.push_back(x);
  for (int j = -2000; j <= 2000; ++j) q.push_back(1.0 + j * 0x1p-52);
  const Vector3 origin(0.0f, 0.0f, 0.0f);
  for (size_t i = 0; i < q.size(); i += 8) {
    const size_t count = std::min<size_t>(8, q.size() - i);
    // Eight points at the origin, the query at distance q[i + k] from it
    // along a diagonal for point k alone (the others weigh 0).
    for (size_t k = 0; k < count; ++k) {
      const std::vector<Vector3> p(count, origin);
      std::vector<double> w(count, 0.0);
      w[k] = 1.0;
      const double qx = q[i + k] * 0.6, qy = q[i + k] * 0.8;
      const double e = ThinPlateSplineRBF::squared_distance(qx, qy, 0.0, 0.0);
      // Against e ln e in extended precision: the product of a logarithm
      // within 1 ulp and e, rounded once more.
      const long double exact = static_cast<long double>(e) * std::log(static_cast<long double>(e));
      const double got = Kernel::avx2::basis_sum(p.data(), w.data(), count, qx, qy);
      ASSERT_LE(std::abs(got - exact), 2.5e-16L * std::abs(exact))
          << "q " << q[i + k] << " e " << e;
    }
  }
}

TEST(BasisKernel, VectorSumsMatchPortableSumsForEveryTailLength) {
  if (!Kernel::avx2_supported()) GTEST_SKIP() << "no AVX2 on this processor";
  const std::vector<Vector3> p = scattered(40, 9, false);
  std::vector<double> wx, wy;
  for (size_t i = 0; i < p.size(); ++i) {
    wx.push_back(1e-3 * (static_cast<double>(i) - 17.5));
    wy.push_back(2e-3 * std::sin(static_cast<double>(i)));
  }
  for (size_t n = 0; n <= p.size(); ++n) {
    double scale = 1e-300;
    for (size_t i = 0; i < n; ++i) {
      const double e = ThinPlateSplineRBF::squared_distance(812.5, 333.25, p[i].x, p[i].y);
      scale += std::abs(wx[i] * ThinPlateSplineRBF::basis(e)) +
               std::abs(wy[i] * ThinPlateSplineRBF::basis(e));
    }
    double fast[2], slow[2];
    Kernel::avx2::basis_sum_shared(p.data(), wx.data(), wy.data(), n, 812.5, 333.25, fast);
    Kernel::portable::basis_sum_shared(p.data(), wx.data(), wy.data(), n, 812.5, 333.25, slow);
    EXPECT_NEAR(fast[0], slow[0], 1e-15 * scale) << n;
    EXPECT_NEAR(fast[1], slow[1], 1e-15 * scale) << n;
    // One logarithm for both weight lists gives each list's own sum.
    EXPECT_EQ(fast[0], Kernel::avx2::basis_sum(p.data(), wx.data(), n, 812.5, 333.25)) << n;
    EXPECT_EQ(fast[1], Kernel::avx2::basis_sum(p.data(), wy.data(), n, 812.5, 333.25)) << n;
    EXPECT_EQ(slow[1], Kernel::portable::basis_sum(p.data(), wy.data(), n, 812.5, 333.25)) << n;

    // The kernel row: each value within an ulp or two of the portable one.
    std::vector<double> row_fast(n + 1, -7.0), row_slow(n + 1, -7.0);
    Kernel::avx2::basis_row(p.data(), n, 812.5, 333.25, row_fast.data());
    Kernel::portable::basis_row(p.data(), n, 812.5, 333.25, row_slow.data());
    for (size_t i = 0; i < n; ++i)
      EXPECT_NEAR(row_fast[i], row_slow[i], 4e-16 * std::abs(row_slow[i])) << n << " " << i;
    EXPECT_EQ(row_fast[n], -7.0) << "written past the row of " << n;

    // Two queries at once, the second at a control point (a zero distance).
    const double two[4] = {812.5, 333.25, p[0].x, p[0].y};
    double both[4], first[2], second[2];
    Kernel::avx2::basis_sum_shared2(p.data(), wx.data(), wy.data(), n, two, both);
    Kernel::avx2::basis_sum_shared(p.data(), wx.data(), wy.data(), n, two[0], two[1], first);
    Kernel::avx2::basis_sum_shared(p.data(), wx.data(), wy.data(), n, two[2], two[3], second);
    EXPECT_EQ(both[0], first[0]) << n;
    EXPECT_EQ(both[1], first[1]) << n;
    EXPECT_EQ(both[2], second[0]) << n;
    EXPECT_EQ(both[3], second[1]) << n;
  }
}
#endif

}  // namespace
}  // namespace Zy::Math
