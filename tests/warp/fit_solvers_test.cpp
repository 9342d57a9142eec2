// SPDX-License-Identifier: Apache-2.0
// The ways of solving a fit against each other and against what they
// solve: the tiled factorisation against LAPACK's, the null-space solve
// against the bordered system, the iterative solve against the direct one,
// and the affine basis against the positions' geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "warp/affine_basis.h"
#include "warp/null_space_cholesky.h"
#include "warp/spline_pair.h"
#include "warp/tiled_cholesky.h"
#include "warp/tps_dense_fit.h"
#include "warp/tps_iterative_fit.h"
#include "warp/tps_kernel.h"
#include "warp/tps_solver.h"

extern "C" void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info,
                        size_t uplo_len);

namespace Zy::Math {
namespace {

using Zy::Image::Vector3;

// A random symmetric positive definite n x n matrix, column-major, with a
// condition number of about `condition`.
std::vector<double> spd(size_t n, double condition, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g;
  std::vector<double> b(n * n), a(n * n, 0.0);
  for (double& v : b) v = g(rng);
  for (size_t j = 0; j < n; ++j)
    for (size_t i = 0; i < n; ++i) {
      double s = 0.0;
      for (size_t k = 0; k < n; ++k) s += b[k * n + i] * b[k * n + j];
      a[j * n + i] = s / static_cast<double>(n);
    }
  for (size_t i = 0; i < n; ++i) a[i * n + i] += 1.0 / condition;
  return a;
}

TEST(TiledCholesky, GivesLapacksFactorAndSolves) {
  for (const size_t n : {1, 130, 700}) {
    SCOPED_TRACE(n);
    const std::vector<double> a = spd(n, 1e6, static_cast<unsigned>(n));
    std::vector<double> tiled = a, lapack = a;
    ASSERT_TRUE(tiled_cholesky_lower(tiled.data(), n, n, 128));
    const int ni = static_cast<int>(n);
    int info = 0;
    dpotrf_("L", &ni, lapack.data(), &ni, &info, 1);
    ASSERT_EQ(info, 0);
    double largest = 0.0, difference = 0.0;
    for (size_t j = 0; j < n; ++j)
      for (size_t i = j; i < n; ++i) {
        largest = std::max(largest, std::abs(lapack[j * n + i]));
        difference = std::max(difference, std::abs(tiled[j * n + i] - lapack[j * n + i]));
      }
    EXPECT_LE(difference, 1e-12 * largest);

    // A x = b through the factor, and the estimate of |A^-1|_1 against its
    // value from the columns of A^-1.
    std::vector<double> x(n), b(n);
    for (size_t i = 0; i < n; ++i) x[i] = b[i] = std::sin(static_cast<double>(i));
    cholesky_solve(tiled.data(), n, n, x.data());
    double residual = 0.0, scale = 0.0;
    for (size_t i = 0; i < n; ++i) {
      double s = 0.0;
      for (size_t k = 0; k < n; ++k) s += a[std::max(i, k) * n + std::min(i, k)] * x[k];
      residual = std::max(residual, std::abs(s - b[i]));
      scale = std::max(scale, std::abs(b[i]));
    }
    EXPECT_LE(residual, 1e-8 * scale);
    double exact = 0.0;
    for (size_t j = 0; j < n; ++j) {
      std::vector<double> e(n, 0.0);
      e[j] = 1.0;
      cholesky_solve(tiled.data(), n, n, e.data());
      double column = 0.0;
      for (const double v : e) column += std::abs(v);
      exact = std::max(exact, column);
    }
    const double estimate = cholesky_inverse_norm(tiled.data(), n, n);
    EXPECT_LE(estimate, exact * (1.0 + 1e-9));
    EXPECT_GE(estimate, exact / 3.0);
  }
}

TEST(TiledCholesky, RefusesAMatrixThatIsNotPositiveDefinite) {
  const size_t n = 400;
  std::vector<double> a = spd(n, 10.0, 3);
  a[300 * n + 300] = -5.0;  // a negative pivot late in the factorisation
  EXPECT_FALSE(tiled_cholesky_lower(a.data(), n, n, 128));
}

std::vector<Vector3> scattered(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> ux(0.0f, 1920.0f), uy(0.0f, 1080.0f);
  std::vector<Vector3> p;
  for (size_t i = 0; i < n; ++i) {
    const float x = ux(rng), y = uy(rng);
    p.emplace_back(x, y, 20.0f * std::sin(y / 400.0f) - 0.02f * x);
  }
  return p;
}

// n samples along 40-point wavy closed curves over the frame.
std::vector<Vector3> along_curves(size_t n) {
  std::vector<Vector3> p;
  for (size_t i = 0; i < n; ++i) {
    const size_t curve = i / 40;
    const float t = 6.2831853f * static_cast<float>(i % 40) / 40.0f;
    const float cx = 150.0f + static_cast<float>(curve * 97 % 1600);
    const float cy = 120.0f + static_cast<float>(curve * 61 % 840);
    const float x = cx + 60.0f * std::cos(t) + 5.0f * std::sin(3.0f * t);
    const float y = cy + 40.0f * std::sin(t);
    p.emplace_back(x, y, 10.0f * std::cos(x / 300.0f) + 3.0f * std::sin(y / 70.0f));
  }
  return p;
}

FitProblem problem_of(const std::vector<Vector3>& p) {
  FitProblem problem{&p, std::vector<std::vector<double>>(1), affine_basis(p)};
  for (const Vector3& q : p) problem.values[0].push_back(q.z);
  return problem;
}

// The null-space solve meets the bordered system: K w + P a = Y and
// P^T w = 0.
TEST(NullSpaceCholesky, SolvesTheBorderedSystem) {
  const std::vector<Vector3> p = scattered(300, 8);
  const FitProblem problem = problem_of(p);
  NullSpaceCholesky factor;
  ASSERT_TRUE(factor.factorise(p, problem.basis));
  EXPECT_GT(factor.kernel_reciprocal_condition(), kMinReciprocalCondition);
  std::vector<double> w(p.size()), c(3);
  factor.solve(problem.values[0].data(), w.data(), c.data());
  double moments[3] = {0, 0, 0}, weight = 0.0;
  for (size_t i = 0; i < p.size(); ++i) {
    moments[0] += w[i], moments[1] += w[i] * p[i].x, moments[2] += w[i] * p[i].y;
    weight += std::abs(w[i]) * (1.0 + std::abs(p[i].x) + std::abs(p[i].y));
  }
  for (const double m : moments) EXPECT_LE(std::abs(m), 1e-12 * weight);
  for (size_t i = 0; i < p.size(); ++i) {
    const double v = Kernel::basis_sum(p.data(), w.data(), p.size(), p[i].x, p[i].y) +
                     problem.basis.value(0, p[i].x, p[i].y) * c[0] +
                     problem.basis.value(1, p[i].x, p[i].y) * c[1] +
                     problem.basis.value(2, p[i].x, p[i].y) * c[2];
    ASSERT_NEAR(v, p[i].z, 1e-8) << i;
  }
}

// The iterative solve and the direct one give the same warp, each fitting
// every correspondence.
TEST(IterativeFit, AgreesWithTheDirectSolve) {
  for (const bool curves : {false, true}) {
    SCOPED_TRACE(curves ? "curves" : "scattered");
    const std::vector<Vector3> p = curves ? along_curves(1600) : scattered(1600, 4);
    const FitProblem problem = problem_of(p);
    FitResult iterative, direct;
    ASSERT_TRUE(fit_iterative(problem, iterative));
    ASSERT_TRUE(fit_null_space(problem, kMinReciprocalCondition, direct));
    Spline a, b;
    a.points = b.points = p;
    a.weights.set_size(static_cast<unsigned>(p.size()), 1);
    b.weights.set_size(static_cast<unsigned>(p.size()), 1);
    for (size_t i = 0; i < p.size(); ++i) {
      a.weights(static_cast<unsigned>(i), 0) = iterative.weights[0][i];
      b.weights(static_cast<unsigned>(i), 0) = direct.weights[0][i];
    }
    for (unsigned r = 0; r < 3; ++r) a.affine(r, 0) = iterative.affine(r, 0);
    for (unsigned r = 0; r < 3; ++r) b.affine(r, 0) = direct.affine(r, 0);
    for (const Vector3& q : p) ASSERT_NEAR(a.evaluate(q.x, q.y), q.z, 1e-7) << q.x << "," << q.y;
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> ux(-50.0, 1970.0), uy(-50.0, 1130.0);
    for (int i = 0; i < 500; ++i) {
      const double x = ux(rng), y = uy(rng);
      ASSERT_NEAR(a.evaluate(x, y), b.evaluate(x, y), 1e-6) << x << "," << y;
    }
  }
}

// Above the direct solve's limit the splines of a warp still get the same
// numbers whether fitted together or alone, and meet their values.
TEST(IterativeFit, EachSplineGetsItsOwnNumbersAlongsideTheOther) {
  std::vector<Vector3> xs = along_curves(kMaxDirectFit + 200), ys = xs;
  for (Vector3& q : ys) q.z = 7.0f * std::sin(q.x / 250.0f) - 0.01f * q.y;
  Spline x, y, x_alone;
  x.points = x_alone.points = xs;
  y.points = ys;
  ASSERT_TRUE(fit_spline_pair(x, y));
  ASSERT_TRUE(x_alone.fit());
  EXPECT_EQ(x.weights, x_alone.weights);
  EXPECT_EQ(x.affine, x_alone.affine);
  for (size_t i = 0; i < xs.size(); i += 37) {
    EXPECT_NEAR(x.evaluate(xs[i].x, xs[i].y), xs[i].z, 1e-7) << i;
    EXPECT_NEAR(y.evaluate(ys[i].x, ys[i].y), ys[i].z, 1e-7) << i;
  }
}

// The basis keeps 1, x and y for positions spread in two directions, and
// drops the direction across the line when they lie on one, wherever the
// line is and however it slants.
TEST(AffineBasis, DropsTheDirectionAcrossALine) {
  EXPECT_EQ(affine_basis(scattered(20, 1)).rank(), 3u);
  EXPECT_EQ(affine_basis({{5, 6, 0}}).rank(), 1u);
  for (const double slope : {0.0, 0.5, -3.0, 1e4}) {
    SCOPED_TRACE(slope);
    std::vector<Vector3> p;
    for (int i = 0; i < 30; ++i) {
      const double t = 10.0 + 31.0 * i;
      p.emplace_back(static_cast<float>(slope > 1e3 ? 700.0 : t),
                     static_cast<float>(slope > 1e3 ? t : 300.0 + slope * t), 0.0f);
    }
    const AffineBasis basis = affine_basis(p);
    ASSERT_EQ(basis.rank(), 2u);
    // Every basis polynomial is constant across the line: its gradient is
    // along the line's direction.
    const double dx = slope > 1e3 ? 0.0 : 1.0, dy = slope > 1e3 ? 1.0 : slope;
    for (unsigned c = 0; c < 2; ++c) {
      const double gx = basis.to_affine(1, c), gy = basis.to_affine(2, c);
      EXPECT_LE(std::abs(gx * -dy + gy * dx), 1e-6 * std::hypot(gx, gy) * std::hypot(dx, dy));
    }
  }
  // A bend of a pixel over 900 keeps the full basis.
  std::vector<Vector3> bent;
  for (int i = 0; i < 30; ++i) bent.emplace_back(31.0f * i, 200.0f + (i == 15 ? 1.0f : 0.0f), 0.0f);
  EXPECT_EQ(affine_basis(bent).rank(), 3u);
}

}  // namespace
}  // namespace Zy::Math
