// SPDX-License-Identifier: Apache-2.0
// The plain thin-plate fit: kernel, vnl_svd of the kernel with an absolute
// zero-out tolerance of 0, rank test, elimination of the affine part.
#include "reference_spline.h"

#include <cmath>

#include <vnl/algo/vnl_svd.h>

namespace Zy::Math::Reference {

namespace {

double basis(float ax, float ay, float bx, float by) {
  const float dx = ax - bx;
  const float dy = ay - by;
  const float e = dy * dy + dx * dx;
  const double ed = e;
  return ed == 0.0 ? 0.0 : ed * std::log(ed);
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
  if (ksvd.rank() < n) return false;
  const vnl_matrix<double> kinv = ksvd.pinverse();
  const vnl_matrix<double> pt = p.transpose();
  const vnl_matrix<double> m = (pt * kinv) * p;
  const vnl_matrix<double> minv = vnl_svd<double>(m, 0.0).pinverse();
  affine = ((minv * pt) * kinv) * y;
  weights.set_size(n, 1);
  weights = kinv * (y - p * affine);
  return true;
}

double ReferenceSpline::evaluate(double x, double y) const {
  double sum = (affine[1][0] * x + affine[0][0]) + affine[2][0] * y;
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  for (size_t i = 0; i < points.size() && i < weights.rows(); ++i) {
    const float dx = fx - points[i].x;
    const float dy = fy - points[i].y;
    const float e = dy * dy + dx * dx;
    const double ed = e;
    if (ed != 0.0) sum += weights[static_cast<unsigned>(i)][0] * ed * std::log(ed);
  }
  return sum;
}

}  // namespace Zy::Math::Reference
