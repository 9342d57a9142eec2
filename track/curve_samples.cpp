// SPDX-License-Identifier: Apache-2.0
// Dense samples along a curve's Bezier segments.
#include "curve_samples.h"

#include <algorithm>
#include <cmath>

namespace Zarn::Morvane {

namespace {

// Turns control points into a dense list of samples and measures how far apart two places on the
// curve lie. sample_curve() emits a control point, then the inner samples of the segment that
// starts there, with segment_samples() choosing how many. Distances are in segments, so
// along_offset() needs just the curve's period and whether it is closed.
constexpr int kMaxSegmentSamples = 256;

Point2 position(const ControlPoint& p) {
  return {p.x, p.y};
}

// The cubic from a to b with a's outgoing and b's incoming tangent, at t.
Point2 bezier(const ControlPoint& a, const ControlPoint& b, double t) {
  const Point2 p0 = position(a);
  const Point2 p1 = p0 + Point2{a.out_dx, a.out_dy};
  const Point2 p3 = position(b);
  const Point2 p2 = p3 + Point2{b.in_dx, b.in_dy};
  const double u = 1.0 - t;
  return p0 * (u * u * u) + p1 * (3.0 * u * u * t) + p2 * (3.0 * u * t * t) + p3 * (t * t * t);
}

int segment_samples(const ControlPoint& a, const ControlPoint& b, double spacing, int minimum) {
  const Point2 p0 = position(a);
  const Point2 p1 = p0 + Point2{a.out_dx, a.out_dy};
  const Point2 p3 = position(b);
  const Point2 p2 = p3 + Point2{b.in_dx, b.in_dy};
  // The control polygon is at least as long as the segment.
  const double length = distance(p0, p1) + distance(p1, p2) + distance(p2, p3);
  const double steps = std::isfinite(length) && spacing > 0 ? std::ceil(length / spacing) : 0.0;
  // The cap is applied as a double, before the cast, since a huge count would not fit an int.
  // Clamping the minimum first keeps the lower bound from passing the upper one, as std::clamp
  // requires.
  return std::clamp(static_cast<int>(std::min(steps, double{kMaxSegmentSamples})),
                    std::clamp(minimum, 1, kMaxSegmentSamples), kMaxSegmentSamples);
}

}  // namespace

CurveSamples sample_curve(const Stroke& curve, double spacing, int min_segment_samples) {
  CurveSamples out;
  const std::vector<ControlPoint>& points = curve.points;
  const size_t n = points.size();
  out.closed = curve.closed() && n > 1;
  out.period = static_cast<double>(n);
  const size_t segments = out.closed ? n : (n > 0 ? n - 1 : 0);
  for (size_t j = 0; j < n; ++j) {
    out.point_samples.push_back(out.samples.size());
    out.samples.push_back({position(points[j]), static_cast<double>(j)});
    if (j >= segments) continue;
    const ControlPoint& a = points[j];
    const ControlPoint& b = points[(j + 1) % n];
    const int steps = segment_samples(a, b, spacing, min_segment_samples);
    // t = 0 is the control point pushed above and t = 1 belongs to the next one, so 4 steps add
    // 0.25, 0.5 and 0.75.
    for (int k = 1; k < steps; ++k) {
      const double t = static_cast<double>(k) / steps;
      out.samples.push_back({bezier(a, b, t), static_cast<double>(j) + t});
    }
  }
  return out;
}

double along_distance(const CurveSamples& curve, double a, double b) {
  return std::fabs(along_offset(curve, a, b));
}

double along_offset(const CurveSamples& curve, double a, double b) {
  double d = b - a;
  if (curve.closed) {
    // With a period of 4, going from 3.5 to 0.25 gives -3.25, which becomes 0.75.
    if (d > 0.5 * curve.period) d -= curve.period;
    if (d < -0.5 * curve.period) d += curve.period;
  }
  return d;
}

}  // namespace Zarn::Morvane
