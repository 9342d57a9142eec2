// SPDX-License-Identifier: Apache-2.0
// Least-squares cubic fitting of two point lists with shared parameters.
#include "suggest/curve_pair_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace Zarn::Morvane {

namespace {

struct V {
  double x = 0, y = 0;
};
V operator+(V a, V b) {
  return {a.x + b.x, a.y + b.y};
}
V operator-(V a, V b) {
  return {a.x - b.x, a.y - b.y};
}
V operator*(double s, V a) {
  return {s * a.x, s * a.y};
}
double dot(V a, V b) {
  return a.x * b.x + a.y * b.y;
}
double length(V a) {
  return std::hypot(a.x, a.y);
}
// A zero vector stays zero, without a division. Repeated points lead here; fit_cubic() then finds
// a determinant of 0 and that end gets no tangent.
V unit(V a) {
  const double l = length(a);
  return l > 0 ? (1.0 / l) * a : V{};
}

using Cubic = std::array<V, 4>;

V at(const Cubic& c, double u) {
  const double v = 1 - u;
  return (v * v * v) * c[0] + (3 * u * v * v) * c[1] + (3 * u * u * v) * c[2] + (u * u * u) * c[3];
}

// The cubic from p[first] to p[last] with the given end directions whose
// tangent lengths best fit the points between at parameters u (Schneider's
// normal equations); a third of the chord where they are degenerate.
Cubic fit_cubic(const std::vector<V>& p, size_t first, size_t last, const std::vector<double>& u,
                V start_direction, V end_direction) {
  const V a = p[first], b = p[last];
  double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
  for (size_t i = first; i <= last; ++i) {
    // `u` belongs to the range, so its index starts at 0 where the points' index starts at
    // `first`.
    const double t = u[i - first], s = 1 - t;
    const V a0 = (3 * t * s * s) * start_direction;
    const V a1 = (3 * t * t * s) * end_direction;
    c00 += dot(a0, a0);
    c01 += dot(a0, a1);
    c11 += dot(a1, a1);
    // What the tangents must account for once the end points have taken their share. Each end
    // carries two weights, because the inner control point next to it is that end plus a tangent.
    const V rest = p[i] - ((s * s * s + 3 * t * s * s) * a + (3 * t * t * s + t * t * t) * b);
    x0 += dot(a0, rest);
    x1 += dot(a1, rest);
  }
  const double chord = length(b - a);
  const double det = c00 * c11 - c01 * c01;
  double left = chord / 3, right = chord / 3;
  if (std::abs(det) > 1e-12 * std::max(1.0, c00 * c11)) {
    // Cramer's rule for the two tangent lengths.
    const double l = (x0 * c11 - x1 * c01) / det;
    const double r = (c00 * x1 - c01 * x0) / det;
    // Schneider's guard: a tangent too short or turned round gives a loop.
    if (l > 1e-6 * chord && r > 1e-6 * chord && l < 2 * chord && r < 2 * chord) {
      // Both lengths are taken or neither. For a chord of 30 each must lie between 0.00003 and 60;
      // otherwise both stay at 10.
      left = l;
      right = r;
    }
  }
  return {a, a + left * start_direction, b + right * end_direction, b};
}

// Compares each point with the cubic at that point's own parameter, not at the nearest place on
// the curve. The ends are left out because the cubic passes through them. `where` starts in the
// middle, so it is usable even if no point misses.
double worst_miss(const std::vector<V>& p, size_t first, size_t last, const std::vector<double>& u,
                  const Cubic& c, size_t& where) {
  double worst = 0;
  where = first + (last - first) / 2;
  for (size_t i = first + 1; i < last; ++i) {
    const double miss = length(at(c, u[i - first]) - p[i]);
    if (miss > worst) worst = miss, where = i;
  }
  return worst;
}

struct Side {
  const std::vector<V>& points;
  std::vector<Cubic> cubics;
};

// Fits points first..last of both sides, splitting at the worst point.
void fit_range(std::array<Side*, 2> sides, const std::vector<double>& arc, size_t first,
               size_t last, std::array<V, 2> start, std::array<V, 2> end, double tolerance) {
  std::vector<double> u;
  // The parameter is the share of the source's arc length: lengths 10, 15 and 30 give 0, 0.25 and
  // 1. The lower bound avoids dividing by zero when the points coincide.
  for (size_t i = first; i <= last; ++i)
    u.push_back((arc[i] - arc[first]) / std::max(arc[last] - arc[first], 1e-12));
  std::array<Cubic, 2> cubics;
  double worst = 0;
  size_t split = first + (last - first) / 2;
  for (size_t s = 0; s < 2; ++s) {
    cubics[s] = fit_cubic(sides[s]->points, first, last, u, start[s], end[s]);
    size_t where = split;
    const double miss = worst_miss(sides[s]->points, first, last, u, cubics[s], where);
    // Both sides split at the same index, that of the worse miss of the two. This keeps their
    // cubics equal in number and matched one to one.
    if (miss > worst) worst = miss, split = where;
  }
  // A range of two points is accepted whatever its miss, as it has no inner point to split at.
  // Longer ranges split strictly inside, so the recursion ends.
  if (worst <= tolerance || last - first < 2) {
    for (size_t s = 0; s < 2; ++s) sides[s]->cubics.push_back(cubics[s]);
    return;
  }
  std::array<V, 2> back, ahead;
  for (size_t s = 0; s < 2; ++s) {
    const std::vector<V>& p = sides[s]->points;
    // The tangent at the split runs between its two neighbours, which exist because the split is
    // an inner point. `ahead` is its exact opposite, so the two cubics join without a corner.
    back[s] = unit(p[split - 1] - p[split + 1]);
    ahead[s] = -1.0 * back[s];
  }
  // The earlier half goes first, since the cubics are appended in curve order.
  fit_range(sides, arc, first, split, start, back, tolerance);
  fit_range(sides, arc, split, last, ahead, end, tolerance);
}

// Needs at least one cubic, which fit_range() always provides. A joint's position is written by
// both cubics that meet there, with the same value; tangents are stored as offsets from their
// point.
Stroke stroke_of(const std::vector<Cubic>& cubics) {
  Stroke stroke;
  stroke.points.resize(cubics.size() + 1);
  for (size_t k = 0; k < cubics.size(); ++k) {
    const Cubic& c = cubics[k];
    ControlPoint& from = stroke.points[k];
    ControlPoint& to = stroke.points[k + 1];
    from.x = static_cast<float>(c[0].x);
    from.y = static_cast<float>(c[0].y);
    from.out_dx = static_cast<float>(c[1].x - c[0].x);
    from.out_dy = static_cast<float>(c[1].y - c[0].y);
    to.x = static_cast<float>(c[3].x);
    to.y = static_cast<float>(c[3].y);
    to.in_dx = static_cast<float>(c[2].x - c[3].x);
    to.in_dy = static_cast<float>(c[2].y - c[3].y);
  }
  // The open ends' unused tangents mirror the used ones, as drawn curves have them.
  ControlPoint& first = stroke.points.front();
  first.in_dx = -first.out_dx;
  first.in_dy = -first.out_dy;
  ControlPoint& last = stroke.points.back();
  last.out_dx = -last.in_dx;
  last.out_dy = -last.in_dy;
  return stroke;
}

}  // namespace

CurvePair fit_curve_pair(const std::vector<PlanePoint>& source,
                         const std::vector<PlanePoint>& destination, double tolerance) {
  if (source.size() < 2 || source.size() != destination.size())
    throw std::invalid_argument(
        "A curve pair needs two lists of the same length, two or more points.");
  std::vector<V> s, d;
  for (const PlanePoint& p : source) s.push_back({p.x, p.y});
  for (const PlanePoint& p : destination) d.push_back({p.x, p.y});
  std::vector<double> arc(s.size(), 0.0);
  // Measured along the source only. Point i of the destination takes the same parameter, so the
  // two lists must correspond index by index.
  for (size_t i = 1; i < s.size(); ++i) arc[i] = arc[i - 1] + length(s[i] - s[i - 1]);
  Side a{s, {}}, b{d, {}};
  const size_t last = s.size() - 1;
  // The end directions point back into the curve, from the last point to the one before, because
  // fit_cubic() adds them to the end point.
  fit_range({&a, &b}, arc, 0, last, {unit(s[1] - s[0]), unit(d[1] - d[0])},
            {unit(s[last - 1] - s[last]), unit(d[last - 1] - d[last])}, tolerance);
  return {stroke_of(a.cubics), stroke_of(b.cubics)};
}

}  // namespace Zarn::Morvane
