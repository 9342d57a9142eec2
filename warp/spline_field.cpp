// SPDX-License-Identifier: Apache-2.0
// Building and evaluating the quadtree of local expansions.
//
// A box takes over its parent's expansion (shifted to its own centre) and
// the sources its parent left near: each that is well separated from it
// (its disc's radius at most kSeparation of the distance) joins the
// expansion at the lowest degree that keeps it within its share of the
// tolerance, the rest stay near. A box with more than kMaxNear near sources
// splits into four; otherwise it is a leaf, whose expansion is cut to the
// lowest degree whose dropped terms stay within the rest of the tolerance.
// Each source is thus counted exactly once at every position: in the
// expansion of one ancestor of the leaf, or near it.
#include "warp/spline_field.h"

#include <tbb/concurrent_vector.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>

#include "warp/expansion_kernel.h"
#include "warp/local_expansion.h"
#include "warp/parallel_loops.h"
#include "warp/tps_kernel.h"

namespace Zy::Math {

namespace {

// The largest ratio of a box's radius to a source's distance from its centre
// at which the source joins the box's expansion. Smaller ratios need fewer
// terms per position but leave more sources near.
constexpr double kSeparation = 0.45;
// A box with more near sources than this splits, down to kMinSide pixels.
constexpr size_t kMaxNear = 8;
constexpr double kMinSide = 0.5;
// The vector kernel's block of sources.
constexpr size_t kNearBlock = 8;
// Boxes this many levels below the root are built side by side (under
// ThreadSanitizer, where each is a thread of its own, only the first).
#if defined(__SANITIZE_THREAD__)
constexpr int kParallelDepth = 1;
#else
constexpr int kParallelDepth = 4;
#endif

}  // namespace

class SplinePairField::Builder {
 public:
  Builder(const Spline& x, const Spline& y, double tolerance) {
    const size_t n = std::min<size_t>({x.points.size(), x.weights.rows(), y.weights.rows()});
    double wx_sum = 0.0, wy_sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
      const double wx = x.weights(static_cast<unsigned>(i), 0);
      const double wy = y.weights(static_cast<unsigned>(i), 0);
      if (wx == 0.0 && wy == 0.0) continue;
      sources_.push_back({x.points[i].x, x.points[i].y, wx, wy});
      wx_sum += std::abs(wx);
      wy_sum += std::abs(wy);
    }
    // Half the tolerance for the sources' series, shared by weight (every
    // position sees every source once), half for cutting the leaves.
    const double weights = std::max(wx_sum, wy_sum);
    source_budget_ = weights > 0.0 ? 0.5 * tolerance / weights : HUGE_VAL;
    leaf_budget_ = 0.5 * tolerance;
  }

  bool has_sources() const { return !sources_.empty(); }

  void run(double cx, double cy, double side, const FieldRegion& region) {
    region_ = region;
    std::vector<uint32_t> all(sources_.size());
    for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    nodes_.push_back(Node{cx, cy});
    build_box(0, Box{cx, cy, side, -HUGE_VAL, HUGE_VAL, -HUGE_VAL, HUGE_VAL}, nullptr, 0.0, all, 0);
  }

  void take(std::vector<Node>& nodes, std::vector<Leaf>& leaves, double& bound) {
    nodes.assign(nodes_.begin(), nodes_.end());
    leaves.resize(leaves_.size());
    for (size_t i = 0; i < leaves_.size(); ++i) leaves[i] = std::move(leaves_[i]);
    bound = bound_;
  }

 private:
  struct Source {
    double x, y, wx, wy;
  };
  // A box's centre and side, and the bounds the descent's comparisons give it.
  struct Box {
    double cx, cy, side;
    double x0, x1, y0, y1;
  };

  // Box `node`; `inherited` is the truncation bound of what the parent's
  // expansion already holds.
  void build_box(int32_t node, const Box& box, const LocalExpansion* parent, double inherited,
                 const std::vector<uint32_t>& candidates, int depth) {
    const double cx = box.cx, cy = box.cy, side = box.side;
    const double radius = side * (0.5 * std::sqrt(2.0));
    LocalExpansion expansion(cx, cy, radius);
    if (parent) parent->shift_to(expansion);
    double bound = inherited;
    std::vector<uint32_t> near;
    for (const uint32_t j : candidates) {
      const Source& s = sources_[j];
      const double distance = std::hypot(s.x - cx, s.y - cy);
      const unsigned degree = radius <= kSeparation * distance
                                  ? expansion.degree_for(distance, source_budget_)
                                  : kMaxExpansionDegree + 1;
      if (degree > kMaxExpansionDegree) {
        near.push_back(j);
        continue;
      }
      expansion.add_source(s.x, s.y, s.wx, s.wy, degree);
      bound +=
          std::max(std::abs(s.wx), std::abs(s.wy)) * expansion.truncation_bound(distance, degree);
    }
    if (near.size() <= kMaxNear || side <= kMinSide) {
      make_leaf(node, box, expansion, bound, near);
      return;
    }
    std::vector<std::function<void()>> children;
    const double half = 0.5 * side, quarter = 0.25 * side;
    for (int q = 0; q < 4; ++q) {
      const double x = cx + ((q & 1) ? quarter : -quarter);
      const double y = cy + ((q & 2) ? quarter : -quarter);
      if (x + 0.5 * half < region_.x0 || x - 0.5 * half > region_.x1 ||
          y + 0.5 * half < region_.y0 || y - 0.5 * half > region_.y1)
        continue;  // outside the region
      const int32_t child = static_cast<int32_t>(nodes_.push_back(Node{x, y}) - nodes_.begin());
      nodes_[static_cast<size_t>(node)].child[q] = child;
      const Box sub{x,
                    y,
                    half,
                    (q & 1) ? cx : box.x0,
                    (q & 1) ? box.x1 : cx,
                    (q & 2) ? cy : box.y0,
                    (q & 2) ? box.y1 : cy};
      children.push_back(
          [=, &expansion, &near] { build_box(child, sub, &expansion, bound, near, depth + 1); });
    }
    if (depth < kParallelDepth) {
      run_together(children);
    } else {
      for (const std::function<void()>& build : children) build();
    }
  }

  void make_leaf(int32_t node, const Box& box, const LocalExpansion& expansion, double bound,
                 const std::vector<uint32_t>& near) {
    Leaf leaf;
    leaf.cx = expansion.cx();
    leaf.cy = expansion.cy();
    leaf.x0 = box.x0, leaf.x1 = box.x1, leaf.y0 = box.y0, leaf.y1 = box.y1;
    leaf.inverse_radius = 1.0 / expansion.radius();
    double cut = 0.0;
    leaf.degree = expansion.truncated_degree(leaf_budget_, &cut);
    leaf.coefficients.resize(8 * (leaf.degree + 1));
    for (unsigned k = 0; k <= leaf.degree; ++k) {
      const LocalExpansion::Complex* t = expansion.coefficients(k);
      for (int c = 0; c < 4; ++c) {
        leaf.coefficients[8 * k + c] = t[c].real();
        leaf.coefficients[8 * k + 4 + c] = t[c].imag();
      }
    }
    for (const uint32_t j : near) {
      const Source& s = sources_[j];
      leaf.near.emplace_back(static_cast<float>(s.x), static_cast<float>(s.y), 0.0f);
      leaf.near_wx.push_back(s.wx);
      leaf.near_wy.push_back(s.wy);
    }
    // Padded to whole blocks of the vector kernel with sources of weight 0
    // at the leaf's centre, which add exactly nothing anywhere in it.
    while (leaf.near.size() % kNearBlock != 0) {
      leaf.near.emplace_back(static_cast<float>(leaf.cx), static_cast<float>(leaf.cy), 0.0f);
      leaf.near_wx.push_back(0.0);
      leaf.near_wy.push_back(0.0);
    }
    const int32_t index =
        static_cast<int32_t>(leaves_.push_back(std::move(leaf)) - leaves_.begin());
    nodes_[static_cast<size_t>(node)].leaf = index;
    const std::lock_guard<std::mutex> lock(bound_mutex_);
    bound_ = std::max(bound_, bound + cut);
  }

  std::vector<Source> sources_;
  double source_budget_ = 0, leaf_budget_ = 0;
  FieldRegion region_;
  tbb::concurrent_vector<Node> nodes_;
  tbb::concurrent_vector<Leaf> leaves_;
  std::mutex bound_mutex_;
  double bound_ = 0.0;
};

void SplinePairField::build(const Spline& x, const Spline& y, const FieldRegion& region,
                            double tolerance) {
  clear();
  const double width = region.x1 - region.x0, height = region.y1 - region.y0;
  if (!(width > 0.0) || !(height > 0.0)) return;
  Builder builder(x, y, tolerance);
  if (!builder.has_sources()) return;
  x0_ = region.x0, y0_ = region.y0, x1_ = region.x1, y1_ = region.y1;
  builder.run(0.5 * (region.x0 + region.x1), 0.5 * (region.y0 + region.y1), std::max(width, height),
              region);
  builder.take(nodes_, leaves_, error_bound_);
}

const SplinePairField::Leaf* SplinePairField::find(double px, double py) const {
  if (nodes_.empty() || !(px >= x0_ && px <= x1_ && py >= y0_ && py <= y1_)) return nullptr;
  const Node* node = &nodes_[0];
  while (node->leaf < 0) {
    const int32_t child = node->child[(px >= node->cx) + 2 * (py >= node->cy)];
    if (child < 0) return nullptr;
    node = &nodes_[static_cast<size_t>(child)];
  }
  return &leaves_[static_cast<size_t>(node->leaf)];
}

bool SplinePairField::radial_sums(double px, double py, double out[2]) const {
  const Leaf* leaf = find(px, py);
  if (!leaf) return false;
  sum_leaf(*leaf, px, py, out);
  return true;
}

void SplinePairField::radial_sums_row(const double* px, size_t count, double py, double* out,
                                      bool* covered) const {
  size_t i = 0;
  while (i < count) {
    const Leaf* leaf = find(px[i], py);
    if (!leaf) {
      covered[i++] = false;
      continue;
    }
    // The run of positions in this leaf: the descent would reach it for
    // each, since the row's y is in its box and x within its bounds.
    size_t end = i + 1;
    while (end < count && px[end] < leaf->x1 && px[end] <= x1_) ++end;
    const double sy = (py - leaf->cy) * leaf->inverse_radius;
    for (; i + 4 <= end; i += 4) {
      double sx[4], near[4];
      for (int k = 0; k < 4; ++k) sx[k] = (px[i + k] - leaf->cx) * leaf->inverse_radius;
      ExpansionKernel::evaluate4(leaf->coefficients.data(), leaf->degree, sx, sy, out + 2 * i);
      for (int k = 0; k < 4; k += 2) {
        const double q[4] = {px[i + k], py, px[i + k + 1], py};
        Kernel::basis_sum_shared2(leaf->near.data(), leaf->near_wx.data(), leaf->near_wy.data(),
                                  leaf->near.size(), q, near);
        out[2 * (i + k)] += near[0];
        out[2 * (i + k) + 1] += near[1];
        out[2 * (i + k) + 2] += near[2];
        out[2 * (i + k) + 3] += near[3];
      }
      for (int k = 0; k < 4; ++k) covered[i + k] = true;
    }
    for (; i < end; ++i) {
      sum_leaf(*leaf, px[i], py, out + 2 * i);
      covered[i] = true;
    }
  }
}

void SplinePairField::sum_leaf(const Leaf& leaf, double px, double py, double out[2]) {
  const double sx = (px - leaf.cx) * leaf.inverse_radius;
  const double sy = (py - leaf.cy) * leaf.inverse_radius;
  ExpansionKernel::evaluate(leaf.coefficients.data(), leaf.degree, sx, sy, out);
  double near[2];
  Kernel::basis_sum_shared(leaf.near.data(), leaf.near_wx.data(), leaf.near_wy.data(),
                           leaf.near.size(), px, py, near);
  out[0] += near[0];
  out[1] += near[1];
}

}  // namespace Zy::Math
