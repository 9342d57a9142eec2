// SPDX-License-Identifier: Apache-2.0
// The thin-plate spline's state, fit and evaluation.
#include "warp/thin_plate_spline.h"

#include <algorithm>

#include "warp/tps_kernel.h"
#include "warp/tps_solver.h"

namespace Zy::Math {

// Zeroed matrices of valid size let evaluate() run before a fit: without points, n is min(0, 1) =
// 0.
ThinPlateSpline<Zy::Image::Vector3, ThinPlateSplineRBF>::ThinPlateSpline()
    : weights(1, 1, 0.0), affine(3, 1, 0.0) {}

bool ThinPlateSpline<Zy::Image::Vector3, ThinPlateSplineRBF>::fit() {
  Spline* self = this;
  return fit_shared_positions(&self, 1);
}

double ThinPlateSpline<Zy::Image::Vector3, ThinPlateSplineRBF>::evaluate(double x, double y) const {
  // affine_part() in spline_pair.cpp repeats this grouping; change both together or the shared
  // evaluation stops matching bit for bit.
  const double a = (affine(1, 0) * x + affine(0, 0)) + affine(2, 0) * y;
  const size_t n = std::min<size_t>(points.size(), weights.rows());
  return a + Kernel::basis_sum(points.data(), weights.data_block(), n, x, y);
}

// Keeps the points and the matrix sizes, so a later evaluate() still pairs the same terms, now
// with weight 0.
void ThinPlateSpline<Zy::Image::Vector3, ThinPlateSplineRBF>::reset() {
  weights.fill(0.0);
  affine.fill(0.0);
}

}  // namespace Zy::Math
