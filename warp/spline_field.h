// SPDX-License-Identifier: Apache-2.0
// The radial sums of a warp's two splines over a region of positions at a
// cost per position that barely grows with the number of correspondences: a
// quadtree of boxes over the region, refined where correspondences are
// dense; each leaf box holds the local expansion (local_expansion.h) of the
// correspondences far from it and sums the few near it term by term with
// the literal kernel. The expansions are truncated by a proven bound, so
// every sum stays within the build's tolerance of the literal sum, apart
// from rounding (which both share at the level of 1e-16 of their terms).
//
// Built once per fit and then only read, so rows may evaluate it on every
// thread at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Zy/Image/Vector3.h"
#include "warp/thin_plate_spline.h"

namespace Zy::Math {

using Spline = ThinPlateSpline<Zy::Image::Vector3, ThinPlateSplineRBF>;

// Positions from (x0, y0) to (x1, y1), in the splines' units (full-size
// pixels).
struct FieldRegion {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class SplinePairField {
 public:
  // Builds over `region` for `x` and `y`, which hold the same positions; each
  // spline's terms are paired as its literal evaluation pairs them (point i
  // with weight i, the points beyond the last weight left out). Every radial
  // sum comes within `tolerance` of the literal one by the truncation bound.
  // Replaces what was built before; an empty region or spline builds nothing.
  void build(const Spline& x, const Spline& y, const FieldRegion& region, double tolerance);
  void clear() {
    nodes_.clear();
    leaves_.clear();
    error_bound_ = 0.0;
  }
  bool empty() const { return nodes_.empty(); }

  // The radial sums of x and y at (px, py), without their affine parts, into
  // out[0] and out[1]; false, with nothing written, outside the region.
  bool radial_sums(double px, double py, double out[2]) const;

  // radial_sums at (px[i], py) for i < count, px ascending, into out[2 i]
  // and out[2 i + 1], with the same numbers; covered[i] says whether the
  // position lay in the region (out is not written where it did not).
  // Positions of one leaf are summed four at a time.
  void radial_sums_row(const double* px, size_t count, double py, double* out, bool* covered) const;

  // The largest truncation bound of any leaf, which build kept within its
  // tolerance, and how many leaves the tree has.
  double error_bound() const { return error_bound_; }
  size_t leaves() const { return leaves_.size(); }

 private:
  struct Node {
    double cx, cy;
    int32_t child[4] = {-1, -1, -1, -1};  // by quadrant: (x >= cx) + 2 (y >= cy)
    int32_t leaf = -1;
  };
  struct Leaf {
    double cx, cy, inverse_radius;
    double x0, x1, y0, y1;  // the box: x0 <= x < x1, y0 <= y < y1, as the descent splits
    unsigned degree;
    // 8 per degree: real parts of Ax, Bx, Ay, By, then their imaginary parts.
    std::vector<double> coefficients;
    std::vector<Zy::Image::Vector3> near;  // the sources summed term by term
    std::vector<double> near_wx, near_wy;
  };
  class Builder;

  const Leaf* find(double px, double py) const;
  static void sum_leaf(const Leaf& leaf, double px, double py, double out[2]);

  std::vector<Node> nodes_;  // nodes_[0] is the root
  std::vector<Leaf> leaves_;
  double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
  double error_bound_ = 0;
};

}  // namespace Zy::Math
