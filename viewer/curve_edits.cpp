// SPDX-License-Identifier: Apache-2.0
// Curve data edits behind the viewer's callbacks.
#include "curve_edits.h"

#include <cmath>

namespace Zarn::Morvane {

// Checks and edits a StrokeSet by curve, point and segment index. Segment s runs from point s to
// the point segment_end gives, which is point 0 for the closing segment; segment_bezier turns it
// into absolute Bezier points for split_segment. Edits that take a curve index do nothing when it
// is out of range, while functions that take a Stroke and a segment number expect a valid one.
// Insertions and deletions shift the indices of what follows.
bool valid_curve(const StrokeSet& set, int c) {
  return c >= 0 && static_cast<size_t>(c) < set.curves.size();
}

bool valid_point(const StrokeSet& set, int c, int j) {
  return valid_curve(set, c) && j >= 0 &&
         static_cast<size_t>(j) < set.curves[static_cast<size_t>(c)].points.size();
}

bool has_any_point(const StrokeSet& set) {
  for (const Stroke& curve : set.curves)
    if (!curve.points.empty()) return true;
  return false;
}

int segment_count(const Stroke& curve) {
  const int n = static_cast<int>(curve.points.size());
  if (n == 0) return 0;
  return curve.closed() ? n : n - 1;
}

bool valid_segment(const StrokeSet& set, int c, int s) {
  return valid_curve(set, c) && s >= 0 && s < segment_count(set.curves[static_cast<size_t>(c)]);
}

int segment_end(const Stroke& curve, int s) {
  return static_cast<size_t>(s) + 1 < curve.points.size() ? s + 1 : 0;
}

void SegmentBezier::at(double t, double& bx, double& by) const {
  const double t2 = t * t, t3 = t2 * t;
  bx = x[0] + 3.0 * (x[1] - x[0]) * t + 3.0 * (x[2] - 2.0 * x[1] + x[0]) * t2 +
       (x[3] - 3.0 * x[2] + 3.0 * x[1] - x[0]) * t3;
  by = y[0] + 3.0 * (y[1] - y[0]) * t + 3.0 * (y[2] - 2.0 * y[1] + y[0]) * t2 +
       (y[3] - 3.0 * y[2] + 3.0 * y[1] - y[0]) * t3;
}

SegmentBezier segment_bezier(const Stroke& curve, int s) {
  const ControlPoint& a = curve.points[static_cast<size_t>(s)];
  const ControlPoint& e = curve.points[static_cast<size_t>(segment_end(curve, s))];
  return SegmentBezier{{a.x, a.x + a.out_dx, e.x + e.in_dx, e.x},
                       {a.y, a.y + a.out_dy, e.y + e.in_dy, e.y}};
}

float nearest_parameter(const SegmentBezier& b, double px, double py) {
  double best = 10000.0;
  float chosen = 0.5f;
  // The samples start at 0.01 and stop short of 1, so the result is never an end of the segment.
  // When every sample is 10000 or more away, the default of 0.5 stays.
  for (float t = 0.01f; t < 1.0f; t += 0.01f) {
    double bx, by;
    b.at(t, bx, by);
    const double d = std::hypot(bx - px, by - py);
    if (d < best) best = d, chosen = t;
  }
  return chosen;
}

void split_segment(Stroke& curve, int s, float t) {
  const SegmentBezier b = segment_bezier(curve, s);
  const size_t start = static_cast<size_t>(s);
  const size_t end_before = static_cast<size_t>(segment_end(curve, s));
  // Copies, since the insertion below moves or reallocates the points they come from.
  const ControlPoint first = curve.points[start];
  const ControlPoint last = curve.points[end_before];
  curve.points.insert(curve.points.begin() + static_cast<long>(start) + 1, first);
  // The end point moved one place on unless it is point 0 (closing segment).
  const size_t end = end_before == 0 ? 0 : end_before + 1;
  ControlPoint& n = curve.points[start + 1];

  double bx, by;
  b.at(t, bx, by);
  n.x = static_cast<float>(bx);
  n.y = static_cast<float>(by);
  double ax, ay, cx, cy;
  // The direction at the new point is that of the chord between two points 2% of t to either side.
  b.at(1.02 * t, ax, ay);
  b.at(0.98 * t, cx, cy);
  const double theta = std::atan2(ay - cy, ax - cx);
  const double ux = std::cos(theta), uy = std::sin(theta);
  // Both new tangents lie on one line, so the curve stays smooth; their lengths are estimated from
  // the segment's ends and shared as t to 1 - t. At t = 0.5 each is half of o, the length that
  // exact subdivision gives.
  const double ox = (first.x - last.x) + (first.out_dx - last.in_dx) * 0.5;
  const double oy = (first.y - last.y) + (first.out_dy - last.in_dy) * 0.5;
  const double o = 0.5 * std::hypot(ox, oy);
  n.in_dx = static_cast<float>(-t * o * ux);
  n.in_dy = static_cast<float>(-t * o * uy);
  n.out_dx = static_cast<float>((1.0 - t) * o * ux);
  n.out_dy = static_cast<float>((1.0 - t) * o * uy);
  // The outer tangents shrink as in de Casteljau's subdivision: at t = 0.25 the start keeps a
  // quarter of its tangent and the end three quarters.
  curve.points[start].out_dx *= t;
  curve.points[start].out_dy *= t;
  curve.points[end].in_dx *= 1.0f - t;
  curve.points[end].in_dy *= 1.0f - t;
}

ControlPoint new_point_template(float x, float y) {
  return ControlPoint{x, y, -50.0f, 0.0f, 50.0f, 0.0f, 0};
}

void insert_first_point(StrokeSet& set, int c, const ControlPoint& p) {
  if (!valid_curve(set, c)) return;
  std::vector<ControlPoint>& points = set.curves[static_cast<size_t>(c)].points;
  points.insert(points.begin(), p);
}

void append_empty_curve(StrokeSet& set) {
  set.curves.emplace_back();
  set.curves.back().points.reserve(kReservedPoints);
}

namespace {

// Angles of this smoothing are measured from +y towards +x.
float angle_of(float dx, float dy) {
  return std::atan2(dx, dy);
}

}  // namespace

void smooth_first_points(Stroke& curve) {
  const size_t n = curve.points.size();
  if (n < 2) return;
  ControlPoint& p0 = curve.points[0];
  ControlPoint& p1 = curve.points[1];
  // Both points get a tangent along the line, a third of its length: (0, 0) and (30, 0) give out
  // (10, 0) and in (-10, 0).
  if (n == 2) {
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float length = std::hypot(dx, dy) / 3.0f;
    const float a = angle_of(dx, dy);
    const float ux = length * std::sin(a), uy = length * std::cos(a);
    for (ControlPoint* p : {&p0, &p1}) {
      p->out_dx = ux, p->out_dy = uy;
      p->in_dx = -ux, p->in_dy = -uy;
    }
    return;
  }
  const ControlPoint& p2 = curve.points[2];
  const float l0 = std::hypot(p1.x - p0.x, p1.y - p0.y) / 3.0f;
  const float a1 = angle_of(p1.x - p0.x, p1.y - p0.y);
  const float l2 = std::hypot(p1.x - p2.x, p1.y - p2.y) / 3.0f;
  const float a2 = angle_of(p1.x - p2.x, p1.y - p2.y);
  const float s = a1 + a2;
  // The mean of the directions p0 to p1 and p1 to p2; the sign of pi picks the smaller turn
  // between them. For (0, 0), (30, 0), (30, 30), a1 is 90 degrees and a2 is 180, so m is 45 and
  // p1's out tangent is about (7.07, 7.07).
  const float m = static_cast<float>(a1 > a2 ? (static_cast<double>(s) + M_PI) * 0.5
                                             : (static_cast<double>(s) - M_PI) * 0.5);
  const float sm = std::sin(m), cm = std::cos(m);
  p1.out_dx = l2 * sm, p1.out_dy = l2 * cm;
  p1.in_dx = -l0 * sm, p1.in_dy = -l0 * cm;
  // Mirrors p1's direction about the line from p0 to p1, so the segment bends evenly: in the same
  // example beta is 135 degrees and p0's out tangent is about (7.07, -7.07).
  const float beta = 2.0f * a1 - m;
  p0.out_dx = l0 * std::sin(beta), p0.out_dy = l0 * std::cos(beta);
  p0.in_dx = -p0.out_dx, p0.in_dy = -p0.out_dy;
}

void smooth_first_points(StrokeSet& set, int c) {
  if (valid_curve(set, c)) smooth_first_points(set.curves[static_cast<size_t>(c)]);
}

void delete_point(StrokeSet& set, int c, int j) {
  if (!valid_curve(set, c)) return;
  std::vector<ControlPoint>& points = set.curves[static_cast<size_t>(c)].points;
  // Losing its one point removes the whole curve, and later curves move down one index.
  if (points.size() == 1) {
    delete_curve(set, c);
  } else if (j >= 0 && static_cast<size_t>(j) < points.size()) {
    points.erase(points.begin() + j);
  }
}

void delete_curve(StrokeSet& set, int c) {
  if (valid_curve(set, c)) set.curves.erase(set.curves.begin() + c);
}

void toggle_closed(StrokeSet& set, int c) {
  if (valid_curve(set, c)) set.curves[static_cast<size_t>(c)].flags ^= kStrokeClosed;
}

}  // namespace Zarn::Morvane
