// SPDX-License-Identifier: Apache-2.0
// Joint fit and evaluation of the two displacement splines of a warp.
#include "warp/spline_pair.h"

#include <algorithm>

#include "warp/tps_kernel.h"

namespace Zy::Math {

namespace {

// Index by index and exact, so the same positions in another order count as different. The values
// (z) are not compared, and a NaN coordinate, unequal to itself, makes the lists differ.
bool same_positions(const Spline& a, const Spline& b) {
  if (a.points.size() != b.points.size()) return false;
  for (size_t i = 0; i < a.points.size(); ++i) {
    if (a.points[i].x != b.points[i].x || a.points[i].y != b.points[i].y) return false;
  }
  return true;
}

// With 10 points and 8 weights this is 8, so a sum over it never reads past either list.
size_t term_count(const Spline& s) {
  return std::min<size_t>(s.points.size(), s.weights.rows());
}

}  // namespace

// Grouped as in evaluate(): regrouping floating-point additions could change the last bits.
double affine_part(const Spline& s, double px, double py) {
  return (s.affine(1, 0) * px + s.affine(0, 0)) + s.affine(2, 0) * py;
}

bool fit_spline_pair(Spline& x, Spline& y) {
  if (!same_positions(x, y)) {
    // Both fits run before their results are combined; x.fit() && y.fit() would skip y when x
    // fails.
    const bool fitted_x = x.fit();
    const bool fitted_y = y.fit();
    return fitted_x && fitted_y;
  }
  Spline* both[2] = {&x, &y};
  return fit_shared_positions(both, 2);
}

PairValue evaluate_shared(const Spline& x, const Spline& y, double px, double py) {
  const size_t nx = term_count(x), ny = term_count(y);
  // The shared pass takes one count for both weight columns, so unequal counts are evaluated
  // separately.
  if (nx != ny) return {x.evaluate(px, py), y.evaluate(px, py)};
  double sums[2];
  Kernel::basis_sum_shared(x.points.data(), x.weights.data_block(), y.weights.data_block(), nx, px,
                           py, sums);
  return {affine_part(x, px, py) + sums[0], affine_part(y, px, py) + sums[1]};
}

std::array<PairValue, 2> evaluate_shared2(const Spline& x, const Spline& y, double ax, double ay,
                                          double bx, double by) {
  const size_t nx = term_count(x), ny = term_count(y);
  if (nx != ny) return {evaluate_shared(x, y, ax, ay), evaluate_shared(x, y, bx, by)};
  const double q[4] = {ax, ay, bx, by};
  double sums[4];
  Kernel::basis_sum_shared2(x.points.data(), x.weights.data_block(), y.weights.data_block(), nx, q,
                            sums);
  // sums holds x then y for each position: 0 and 1 at a, 2 and 3 at b.
  return {PairValue{affine_part(x, ax, ay) + sums[0], affine_part(y, ax, ay) + sums[1]},
          PairValue{affine_part(x, bx, by) + sums[2], affine_part(y, bx, by) + sums[3]}};
}

}  // namespace Zy::Math
