// SPDX-License-Identifier: Apache-2.0
// Scalar thin-plate spline over the plane: fitted through control points
// (x, y, value) and evaluated anywhere. Knows nothing of images or curves.
#pragma once

#include <cmath>
#include <vector>

#include <vnl/vnl_matrix.h>

#include "Zy/Image/Vector3.h"

namespace Zy::Math {

class ThinPlateSplineI {
 public:
  virtual ~ThinPlateSplineI() = default;
  virtual void reset() = 0;
  virtual double evaluate(double x, double y) const = 0;
};

// The radial basis r^2 ln r^2. The squared distance is formed in double
// precision (y term first, without a fused multiply-add) from the float
// positions, the same way in the fit and in every evaluation, so both agree
// to the bit on which pairs of positions coincide. In single precision its
// rounding, times the weights of a large fit, made the warp jitter from one
// pixel to the next (0.01 px at 200 correspondences along curves, 0.3 px at
// 3200), and no sum faster than term by term could have followed that noise.
struct ThinPlateSplineRBF {
  static double squared_distance(double ax, double ay, double bx, double by) {
    const double dx = ax - bx;
    const double dy = ay - by;
    return dy * dy + dx * dx;
  }
  // e * ln(e), and 0 where e is 0 (the logarithm is not taken there).
  static double basis(double e) { return e == 0.0 ? 0.0 : e * std::log(e); }
};

template <class Point, class RBF>
class ThinPlateSpline;

template <>
class ThinPlateSpline<Zy::Image::Vector3, ThinPlateSplineRBF> : public ThinPlateSplineI {
 public:
  ThinPlateSpline();
  ThinPlateSpline(const ThinPlateSpline&) = delete;
  ThinPlateSpline& operator=(const ThinPlateSpline&) = delete;

  // Fits through `points`; true when new coefficients were computed. Fails,
  // keeping `weights` and `affine`, without points, when a position is not
  // finite or so far from another that their squared distance leaves the
  // single-precision range (about 1.8e19 pixels apart), or when the kernel
  // matrix has an eigenvalue that comes out exactly zero (decided so up to
  // 5000 points; above, by the factorisation alone, see tps_solver.h).
  bool fit();
  // Point i pairs with weight i; points beyond the last weight (left by a
  // failed fit after the list grew) contribute nothing.
  double evaluate(double x, double y) const override;
  void reset() override;

  std::vector<Zy::Image::Vector3> points;  // x, y, value
  vnl_matrix<double> weights;              // n x 1 after a successful fit
  vnl_matrix<double> affine;               // a0, a1 (x), a2 (y)
};

}  // namespace Zy::Math
