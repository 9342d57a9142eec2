// SPDX-License-Identifier: Apache-2.0
// The plain thin-plate fit: kernel, vnl_svd of the kernel with an absolute
// zero-out tolerance of 0, rank test, elimination of the affine part.
#include "reference_spline.h"

#include <cmath>

#include <vnl/algo/vnl_svd.h>

namespace Zy::Math::Reference {

namespace {

double squared_distance(double ax, double ay, double bx, double by) {
  const double dx = ax - bx;
  const double dy = ay - by;
  return dy * dy + dx * dx;
}

// The kernel is e log e of the squared distance e, so no square root is needed: e = 1 gives 0, e =
// 4 about 5.545. Coincident positions need the explicit 0, since 0 times log(0) is NaN.
double basis(double ax, double ay, double bx, double by) {
  const double e = squared_distance(ax, ay, bx, by);
  return e == 0.0 ? 0.0 : e * std::log(e);
}

}  // namespace

bool ReferenceSpline::fit() {
  const unsigned n = static_cast<unsigned>(points.size());
  if (n == 0) return false;
  vnl_matrix<double> k(n, n);
  for (unsigned i = 0; i < n; ++i) {
    for (unsigned j = 0; j < n; ++j) {
      k[i][j] = basis(points[i].x, points[i].y, points[j].x, points[j].y);
    }
  }
  vnl_matrix<double> p(n, 3), y(n, 1);
  for (unsigned i = 0; i < n; ++i) {
    p[i][0] = 1.0;
    p[i][1] = points[i].x;
    p[i][2] = points[i].y;
    y[i][0] = points[i].z;
  }
  const vnl_svd<double> ksvd(k, 0.0);
  // A lone point has the 1 x 1 kernel 0, of rank 0, and is refused here with weights and affine
  // still unchanged.
  if (ksvd.rank() < n) return false;
  const vnl_matrix<double> kinv = ksvd.pinverse();
  const vnl_matrix<double> pt = p.transpose();
  const vnl_matrix<double> m = (pt * kinv) * p;
  const vnl_matrix<double> minv = vnl_svd<double>(m, 0.0).pinverse();
  // Putting w = K^-1 (y - P a) into P^T w = 0 leaves a 3 x 3 system for a, so affine comes before
  // weights.
  affine = ((minv * pt) * kinv) * y;
  weights.set_size(n, 1);
  weights = kinv * (y - p * affine);
  return true;
}

double ReferenceSpline::evaluate(double x, double y) const {
  double sum = (affine[1][0] * x + affine[0][0]) + affine[2][0] * y;
  // Until a fit, weights has a single row; the second bound keeps the index inside it when there
  // are more points.
  for (size_t i = 0; i < points.size() && i < weights.rows(); ++i) {
    const double e = squared_distance(x, y, points[i].x, points[i].y);
    if (e != 0.0) sum += weights[static_cast<unsigned>(i)][0] * e * std::log(e);
  }
  return sum;
}

}  // namespace Zy::Math::Reference
