// SPDX-License-Identifier: Apache-2.0
// The thin-plate kernel of a set of positions factorised in the null space
// of their affine basis, where it is positive definite: the direct solve of
// a whole fit, and of the small fits the iterative solve is preconditioned
// with.
//
// P = Q [R; 0] is the Householder QR of the n x r affine basis at the
// positions, Q = I - V T V^T. In Q's basis the weights are w = Q [0; u] (so
// that P^T w = 0) and the kernel is Q^T K Q = [B11 B12; B21 A], A (n - r
// square) positive definite for the thin-plate kernel. The bordered system
// [K P; P^T 0] [w; c] = [Y; 0] becomes
//   A u = (Q^T Y)_2,   R c = (Q^T Y)_1 - B12 u,
// one Cholesky factorisation of A (tiled_cholesky.h) for every value column.
#pragma once

#include <cstddef>
#include <vector>

#include "Zy/Image/Vector3.h"
#include "warp/affine_basis.h"
#include "warp/tps_fit_parts.h"

namespace Zy::Math {

// V (n x r, unit diagonal, zeros above), T (r x r upper triangular) and R of
// the Householder QR, column-major.
struct AffineQr {
  size_t n = 0;
  unsigned r = 0;
  std::vector<double> v, t, rr;

  double V(size_t i, unsigned c) const { return v[c * n + i]; }
  double T(unsigned i, unsigned j) const { return t[j * r + i]; }
  double R(unsigned i, unsigned j) const { return rr[j * r + i]; }
  // x = Q^T x (trans) or Q x, for an n-vector.
  void apply(double* x, bool trans) const;
};

// The QR of `basis` at `positions`; false when R is singular.
bool affine_qr(const std::vector<Zy::Image::Vector3>& positions, const AffineBasis& basis,
               AffineQr& qr);

class NullSpaceCholesky {
 public:
  // Forms the kernel of `positions` (on every core) and factorises it;
  // false when the projected kernel is not positive definite in floating
  // point, or the basis has no null space to solve in.
  bool factorise(const std::vector<Zy::Image::Vector3>& positions, const AffineBasis& basis);

  size_t size() const { return qr_.n; }
  unsigned rank() const { return qr_.r; }

  // The solution of the bordered system for `values` (n of them): the n
  // weights and the rank() basis coefficients (when not null). The numbers
  // do not depend on which other values are solved, or when.
  void solve(const double* values, double* weights, double* coefficients) const;

  // The reciprocal condition estimate of the kernel K itself in the 1-norm:
  // A's factor and the Schur complement S = B11 - B12 A^-1 B21 (r x r)
  // bound K^-1 = Q [S^-1, -S^-1 X^T; -X S^-1, A^-1 + X S^-1 X^T] Q^T with
  // X = A^-1 B21. 0 when S is singular.
  double kernel_reciprocal_condition() const;

 private:
  double* a() { return &k_(qr_.r, qr_.r); }
  const double* a() const { return k_.column(qr_.r) + qr_.r; }

  AffineQr qr_;
  SquareMatrix k_;  // Q^T K Q, A's lower triangle replaced by its factor
  double kernel_norm_ = 0.0;
};

}  // namespace Zy::Math
