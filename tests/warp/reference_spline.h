// SPDX-License-Identifier: Apache-2.0
// The thin-plate spline fitted and evaluated step by step in the plain way:
// an n x n kernel, two vnl_svd pseudo-inverses and a scalar evaluation with
// std::log. Slow, and kept only to check the fast solver and kernels against.
#pragma once

#include <vector>

#include <vnl/vnl_matrix.h>

#include "Zy/Image/Vector3.h"

namespace Zy::Math::Reference {

struct ReferenceSpline {
  std::vector<Zy::Image::Vector3> points;
  vnl_matrix<double> weights{1, 1, 0.0};
  vnl_matrix<double> affine{3, 1, 0.0};

  bool fit();
  double evaluate(double x, double y) const;
};

}  // namespace Zy::Math::Reference
