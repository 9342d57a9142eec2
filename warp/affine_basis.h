// SPDX-License-Identifier: Apache-2.0
// The affine part of a thin-plate fit in a basis its positions determine:
// the polynomials 1, x and y, less the direction across a line when every
// position lies on one. Shared by every way of solving the fit.
#pragma once

#include <vector>

#include <vnl/vnl_matrix.h>

#include "Zy/Image/Vector3.h"

namespace Zy::Math {

// The columns of `to_affine` (3 x rank) are the basis polynomials as
// coefficients of (1, x, y): a fit solved in the basis with coefficients c
// has the affine part a = to_affine * c.
//
// The rank is judged in coordinates centred on the positions' mean and
// scaled to unit RMS distance from it, where the polynomials' values at the
// positions have singular values that no longer depend on where in the image
// the positions lie or on the unit: 1 for the constant and, for x and y, the
// RMS spread along and across the positions' principal line (their squares
// sum to 1). A direction whose spread is below kAffineRankTolerance is
// dropped: on a line the affine part then does not change across it, on
// every machine alike, instead of following the rounding of the positions.
// At full rank the basis is 1, x and y themselves.
struct AffineBasis {
  vnl_matrix<double> to_affine;
  unsigned rank() const { return to_affine.cols(); }
  // The value of basis polynomial `column` at (x, y).
  double value(unsigned column, double x, double y) const {
    return to_affine(0, column) + to_affine(1, column) * x + to_affine(2, column) * y;
  }
};

// Positions on one line give about 1e-8 (the rounding of float positions to
// the line), a curve bent by one pixel over 800 about 1e-3, scattered
// positions 0.3 and more.
constexpr double kAffineRankTolerance = 1e-6;

// The basis for `positions` (x and y of each; not empty).
AffineBasis affine_basis(const std::vector<Zy::Image::Vector3>& positions);

}  // namespace Zy::Math
