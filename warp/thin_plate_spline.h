// Scalar thin-plate spline over the plane: fitted through control points
// (x, y, value) and evaluated anywhere. Knows nothing of images or curves.
#pragma once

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

// Radial basis r^2 ln r^2 of a squared distance.
struct ThinPlateSplineRBF {};

template <class Point, class RBF>
class ThinPlateSpline;

template <>
class ThinPlateSpline<Zy::Image::Vector3, ThinPlateSplineRBF> : public ThinPlateSplineI {
 public:
  ThinPlateSpline();
  ThinPlateSpline(const ThinPlateSpline&) = delete;
  ThinPlateSpline& operator=(const ThinPlateSpline&) = delete;

  bool fit();
  double evaluate(double x, double y) const override;
  void reset() override;

  std::vector<Zy::Image::Vector3> points;  // x, y, value
  vnl_matrix<double> weights;              // n x 1 after a successful fit
  vnl_matrix<double> affine;               // a0, a1 (x), a2 (y)
};

}  // namespace Zy::Math
