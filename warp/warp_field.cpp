// SPDX-License-Identifier: Apache-2.0
// Correspondences, mask test and mapping of the warp.
#include "warp/warp_field.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "Zy/Image/Format.h"
#include "Zy/Image/Node.h"
#include "Zy/Image/Render.h"
#include "warp/fit_points.h"
#include "warp/spline_pair.h"

namespace Zarn::Morvane {

namespace {

using Zy::Image::Vector3;

struct Point2 {
  float x, y;
};

// The cubic segment from control point a to b, evaluated in single
// precision in the power form the mask outline and the samples share.
class Segment {
 public:
  Segment(const ControlPoint& a, const ControlPoint& b) {
    const Point2 p1{a.x + a.out_dx, a.y + a.out_dy};
    const Point2 p2{b.x + b.in_dx, b.y + b.in_dy};
    p0_ = {a.x, a.y};
    d1_ = {p1.x - p0_.x, p1.y - p0_.y};
    d2_ = {p2.x - (d1_.x + p1.x), p2.y - (d1_.y + p1.y)};
    d3_ = {3.0f * (p1.x - p2.x) + (b.x - p0_.x), 3.0f * (p1.y - p2.y) + (b.y - p0_.y)};
  }

  // The point at t = k / n.
  Point2 at(int k, int n) const {
    const float t = static_cast<float>(k) / static_cast<float>(n);
    const float t2 = t * t;
    return {(3.0f * (d1_.x + d2_.x * t) + d3_.x * t2) * t + p0_.x,
            (3.0f * (d1_.y + d2_.y * t) + d3_.y * t2) * t + p0_.y};
  }

 private:
  Point2 p0_, d1_, d2_, d3_;
};

// One edge's contribution to the even-odd count (half-open in y).
bool crosses(Point2 a, Point2 b, float x, float y) {
  if (!((a.y < y && y <= b.y) || (b.y < y && y <= a.y))) return false;
  return x > a.x + (b.x - a.x) * ((y - a.y) / (b.y - a.y));
}

const Stroke* mask_curve(const WarpGeo& geo) {
  if (geo.dst_curves == nullptr || geo.dst_curves->curves.empty()) return nullptr;
  return &geo.dst_curves->curves[0];
}

bool mask_active(const WarpGeo& geo) {
  return geo.first_is_mask && mask_curve(geo) != nullptr;
}

// Appends the correspondence of source position s and destination position d.
void append(WarpGeo& geo, Point2 s, Point2 d) {
  if (geo.reverse) {
    geo.x_list.emplace_back(s.x, s.y, d.x - s.x);
    geo.y_list.emplace_back(s.x, s.y, d.y - s.y);
  } else {
    geo.x_list.emplace_back(d.x, d.y, s.x - d.x);
    geo.y_list.emplace_back(d.x, d.y, s.y - d.y);
  }
}

// Control point a of segment a -> b and the samples inside the segment.
void append_segment(WarpGeo& geo, size_t curve, size_t a, size_t b) {
  std::vector<ControlPoint>& src = geo.src_curves->curves[curve].points;
  const std::vector<ControlPoint>& dst = geo.dst_curves->curves[curve].points;
  const bool mask = geo.first_is_mask;
  if (mask && curve == 0) {
    src[a] = dst[a];
    src[b] = dst[b];
  }
  append(geo, {src[a].x, src[a].y}, {dst[a].x, dst[a].y});
  if (geo.curve_res <= 1) return;
  const Segment s(src[a], src[b]), d(dst[a], dst[b]);
  for (int k = 1; k < geo.curve_res; ++k) {
    const Point2 sk = s.at(k, geo.curve_res);
    if (mask && curve > 0 && !inside_mask(geo, sk.x, sk.y)) continue;
    append(geo, sk, d.at(k, geo.curve_res));
  }
}

// The two splines' values at (x, y): through the fast field where it was
// built, else term by term. The splines share their positions:
// build_correspondences, the only writer of their point lists, fills both
// lists side by side.
Zy::Math::PairValue spline_values(const WarpGeo& geo, double x, double y) {
  double sums[2];
  if (!geo.field.radial_sums(x, y, sums))
    return Zy::Math::evaluate_shared(geo.spline_x, geo.spline_y, x, y);
  return {Zy::Math::affine_part(geo.spline_x, x, y) + sums[0],
          Zy::Math::affine_part(geo.spline_y, x, y) + sums[1]};
}

// The position moved by warp_amount times the two splines.
MappedPoint displaced(const WarpGeo& geo, double x, double y) {
  const Zy::Math::PairValue v = spline_values(geo, x, y);
  return {x + geo.warp_amount * v.x, y + geo.warp_amount * v.y};
}

// The curve pairs that are sampled: both sets, and a destination partner
// with at least as many points.
bool sampled(const WarpGeo& geo, size_t curve) {
  const size_t n = geo.src_curves->curves[curve].points.size();
  const std::vector<Stroke>& dst = geo.dst_curves->curves;
  return n > 0 && curve < dst.size() && dst[curve].points.size() >= n;
}

// Correspondences the curves give at curve resolution `res` before the mask
// drops samples.
uint64_t correspondence_count(const WarpGeo& geo, uint64_t res) {
  uint64_t total = 0;
  for (size_t i = 0; i < geo.src_curves->curves.size(); ++i) {
    if (!sampled(geo, i)) continue;
    const uint64_t n = geo.src_curves->curves[i].points.size();
    total += geo.src_curves->curves[i].closed() ? n * res : n + (n - 1) * (res - 1);
  }
  return total;
}

// The operator that speaks for the warp: its owner, or the warp itself
// when it has none.
const Zy::Image::Op& speaker(const WarpGeo& geo) {
  if (geo.owner) return *geo.owner;
  return geo;
}

// " of node NAME" for the node the warp works for (a child operator's
// parent's), or nothing.
std::string of_node(const WarpGeo& geo) {
  for (const Zy::Image::Op* op = &speaker(geo); op; op = op->parent()) {
    if (op->node()) return " of node " + op->node()->name();
  }
  return "";
}

void check_correspondence_count(const WarpGeo& geo) {
  if (geo.src_curves == nullptr || geo.dst_curves == nullptr) return;
  const uint64_t res = geo.curve_res > 1 ? static_cast<uint64_t>(geo.curve_res) : 1;
  const uint64_t count = correspondence_count(geo, res);
  if (count <= kMaxCorrespondences) return;
  std::string message = "The curves" + of_node(geo) + " give " + std::to_string(count) +
                        " correspondences at curve resolution " + std::to_string(geo.curve_res) +
                        " (knob curveres), above the fit's limit of " +
                        std::to_string(kMaxCorrespondences);
  if (correspondence_count(geo, 1) <= kMaxCorrespondences) {
    message += "; lower curveres.";
  } else {
    message += "; even at curveres 1 their points give more, so the curves need fewer points.";
  }
  throw std::length_error(message);
}

// The splines' point lists from the correspondence lists, with a warning
// naming the curve knob when some were left out for not being finite. A
// position comes from the destination curves (the source ones when
// reversed) and a displacement from both.
void set_fit_points(WarpGeo& geo) {
  const FitPointsMade made =
      make_fit_points(geo.x_list, geo.y_list, geo.spline_x.points, geo.spline_y.points);
  if (made.positions_not_finite == 0 && made.values_not_finite == 0) return;
  const char* position_knob = geo.reverse ? "srcgrid" : "dstgrid";
  const char* other_knob = geo.reverse ? "dstgrid" : "srcgrid";
  const std::string knob = made.positions_not_finite == 0 ? other_knob
                           : made.values_not_finite == 0
                               ? position_knob
                               : std::string(position_knob) + " and " + other_knob;
  speaker(geo).warning("Curve points that are not finite (NaN or infinite) in " + knob +
                       " were left out of the warp.");
}

// The positions the field covers: the full-size frame and the fit's
// positions (where a destination curve reaches out of the frame, the output
// box does too), grown by a sixteenth, and no further than the frame's own
// size beyond the frame. Positions outside are mapped term by term.
Zy::Math::FieldRegion field_region(const WarpGeo& geo) {
  Zy::Math::FieldRegion r{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  const auto include = [&](double x, double y) {
    r.x0 = std::min(r.x0, x), r.y0 = std::min(r.y0, y);
    r.x1 = std::max(r.x1, x), r.y1 = std::max(r.y1, y);
  };
  for (const Vector3& p : geo.spline_x.points) include(p.x, p.y);
  Zy::Math::FieldRegion reach{-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL};
  if (geo.owner) {
    const Zy::Image::Format& format = geo.owner->full_size_format();
    const double w = format.width(), h = format.height(), size = std::max(w, h);
    include(0.0, 0.0);
    include(w, h);
    reach = {-size, -size, w + size, h + size};
  }
  const double margin = std::max(2.0, std::max(r.x1 - r.x0, r.y1 - r.y0) / 16.0);
  return {std::max(r.x0 - margin, reach.x0), std::max(r.y0 - margin, reach.y0),
          std::min(r.x1 + margin, reach.x1), std::min(r.y1 + margin, reach.y1)};
}

// The field is built for enough correspondences that it maps faster than
// the term-by-term sums, within kFieldTolerance pixels of them in the mapped
// position.
void build_field(WarpGeo& geo) {
  geo.field.clear();
  if (geo.spline_x.points.size() < kFieldMinCorrespondences || geo.warp_amount == 0.0) return;
  const double amount = std::abs(geo.warp_amount);
  geo.field.build(geo.spline_x, geo.spline_y, field_region(geo),
                  kFieldTolerance / std::max(1.0, amount));
}

}  // namespace

void build_correspondences(WarpGeo& geo) {
  check_correspondence_count(geo);
  geo.x_list.clear();
  geo.y_list.clear();
  if (geo.src_curves != nullptr && geo.dst_curves != nullptr) {
    size_t total = 0;
    for (const Stroke& c : geo.src_curves->curves) total += c.points.size();
    geo.x_list.reserve(total);
    geo.y_list.reserve(total);

    const std::vector<Stroke>& dst = geo.dst_curves->curves;
    for (size_t i = 0; i < geo.src_curves->curves.size(); ++i) {
      if (!sampled(geo, i)) continue;
      const Stroke& curve = geo.src_curves->curves[i];
      const size_t n = curve.points.size();
      if (curve.closed()) append_segment(geo, i, n - 1, 0);
      for (size_t j = 1; j < n; ++j) append_segment(geo, i, j - 1, j);
      if (!curve.closed()) {
        const ControlPoint& s = curve.points[n - 1];
        const ControlPoint& d = dst[i].points[n - 1];
        append(geo, {s.x, s.y}, {d.x, d.y});
      }
    }
  }
  set_fit_points(geo);
  Zy::Math::fit_spline_pair(geo.spline_x, geo.spline_y);
  build_field(geo);
}

bool inside_mask(WarpGeo& geo, float x, float y) {
  const Stroke* outline = mask_curve(geo);
  if (outline == nullptr) return false;
  const std::vector<ControlPoint>& p = outline->points;
  const size_t m = p.size();
  const int n = geo.curve_res;
  bool inside = false;
  for (size_t j = 0; j < m; ++j) {
    const ControlPoint& a = p[j];
    const ControlPoint& b = p[(j + 1) % m];
    const Point2 start{a.x, a.y}, end{b.x, b.y};
    if (n < 2) {
      inside ^= crosses(start, end, x, y);
      continue;
    }
    const Segment s(a, b);
    Point2 previous = start;
    for (int k = 1; k <= n; ++k) {
      const Point2 next = s.at(k, n);
      inside ^= crosses(previous, next, x, y);
      previous = next;
    }
    inside ^= crosses(previous, end, x, y);
  }
  return inside;
}

MappedPoint map_point(WarpGeo& geo, double x, double y) {
  if (mask_active(geo) && !inside_mask(geo, static_cast<float>(x), static_cast<float>(y))) {
    return {x, y};
  }
  return displaced(geo, x, y);
}

std::array<MappedPoint, 2> map_point_pair(WarpGeo& geo, double ax, double ay, double bx,
                                          double by) {
  if (mask_active(geo)) {
    const bool a_inside = inside_mask(geo, static_cast<float>(ax), static_cast<float>(ay));
    const bool b_inside = inside_mask(geo, static_cast<float>(bx), static_cast<float>(by));
    if (!a_inside || !b_inside) {
      const MappedPoint a = a_inside ? displaced(geo, ax, ay) : MappedPoint{ax, ay};
      const MappedPoint b = b_inside ? displaced(geo, bx, by) : MappedPoint{bx, by};
      return {a, b};
    }
  }
  if (!geo.field.empty()) return {displaced(geo, ax, ay), displaced(geo, bx, by)};
  const auto v = Zy::Math::evaluate_shared2(geo.spline_x, geo.spline_y, ax, ay, bx, by);
  return {MappedPoint{ax + geo.warp_amount * v[0].x, ay + geo.warp_amount * v[0].y},
          MappedPoint{bx + geo.warp_amount * v[1].x, by + geo.warp_amount * v[1].y}};
}

void map_row(WarpGeo& geo, const double* x, size_t count, double y, MappedPoint* out) {
  // The positions the warp moves, in order; the others stay where they are.
  std::vector<double> warped;
  std::vector<size_t> at;
  warped.reserve(count);
  at.reserve(count);
  const bool mask = mask_active(geo);
  for (size_t i = 0; i < count; ++i) {
    if (mask && !inside_mask(geo, static_cast<float>(x[i]), static_cast<float>(y))) {
      out[i] = {x[i], y};
    } else {
      warped.push_back(x[i]);
      at.push_back(i);
    }
  }
  const size_t n = warped.size();
  std::vector<double> sums(2 * n);
  const std::unique_ptr<bool[]> covered(new bool[n]());
  if (!geo.field.empty())
    geo.field.radial_sums_row(warped.data(), n, y, sums.data(), covered.get());
  std::vector<Zy::Math::PairValue> values(n);
  const vnl_matrix<double>&ax = geo.spline_x.affine, &ay = geo.spline_y.affine;
  const double ax0 = ax(0, 0), ax1 = ax(1, 0), ax2 = ax(2, 0);
  const double ay0 = ay(0, 0), ay1 = ay(1, 0), ay2 = ay(2, 0);
  size_t pending = n;  // a position left for the term-by-term sums, waiting for a partner
  for (size_t k = 0; k < n; ++k) {
    if (covered[k]) {
      // affine_part, as map_point adds it.
      values[k] = {((ax1 * warped[k] + ax0) + ax2 * y) + sums[2 * k],
                   ((ay1 * warped[k] + ay0) + ay2 * y) + sums[2 * k + 1]};
    } else if (pending == n) {
      pending = k;
    } else {
      const auto both =
          Zy::Math::evaluate_shared2(geo.spline_x, geo.spline_y, warped[pending], y, warped[k], y);
      values[pending] = both[0];
      values[k] = both[1];
      pending = n;
    }
  }
  if (pending < n)
    values[pending] = Zy::Math::evaluate_shared(geo.spline_x, geo.spline_y, warped[pending], y);
  for (size_t k = 0; k < n; ++k) {
    out[at[k]] = {warped[k] + geo.warp_amount * values[k].x, y + geo.warp_amount * values[k].y};
  }
}

}  // namespace Zarn::Morvane
