// SPDX-License-Identifier: Apache-2.0
// What the ways of solving a thin-plate fit share: the problem (positions,
// one value column per spline, the affine basis) and the result, which the
// solver stores into the splines only when a way succeeds.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <vnl/vnl_matrix.h>

#include "Zy/Image/Vector3.h"
#include "warp/affine_basis.h"

namespace Zy::Math {

struct FitProblem {
  const std::vector<Zy::Image::Vector3>* positions;  // x and y of each point
  std::vector<std::vector<double>> values;           // one column per spline
  AffineBasis basis;
  size_t size() const { return positions->size(); }
};

struct FitResult {
  std::vector<std::vector<double>> weights;  // one column per spline
  vnl_matrix<double> affine;                 // 3 x splines: a0, a1 (x), a2 (y)
};

// A square matrix, column-major. Its entries are left unset when it is
// made: the kernel's n^2 doubles are written in parallel right after, and
// zeroing them first would cost as much as a pass of the solve.
struct SquareMatrix {
  size_t n = 0;
  std::unique_ptr<double[]> entries;

  void reset(size_t size) {
    n = size;
    entries.reset(new double[size * size]);
  }
  double* column(size_t j) { return entries.get() + j * n; }
  const double* column(size_t j) const { return entries.get() + j * n; }
  double& operator()(size_t i, size_t j) { return entries[j * n + i]; }
};

// The kernel matrix of the positions, both triangles, built on every core
// with the basis row of Kernel.
void build_kernel_matrix(const std::vector<Zy::Image::Vector3>& positions, SquareMatrix& k);

}  // namespace Zy::Math
