// SPDX-License-Identifier: Apache-2.0
// Edits of curve data that the viewer's callbacks make: the Bezier of a
// segment and its nearest parameter to a position, splitting a segment,
// the point a Ctrl+Alt click creates, first-points smoothing, and the
// context menu's deletions. Pure data: no host calls.
#pragma once

#include "curves/curve_types.h"

namespace Zarn::Morvane {

bool valid_curve(const StrokeSet& set, int c);
bool valid_point(const StrokeSet& set, int c, int j);
bool has_any_point(const StrokeSet& set);
// n segments for a closed curve of n points, n - 1 for an open one.
int segment_count(const Stroke& curve);
bool valid_segment(const StrokeSet& set, int c, int s);
// The point where segment s ends: s + 1, or 0 for the closing segment.
int segment_end(const Stroke& curve, int s);

// The cubic Bezier of one segment, P0 = point s, P1 = P0 + its outgoing
// tangent, P2 = P3 + its incoming tangent, P3 = the segment's end point.
struct SegmentBezier {
  double x[4];
  double y[4];
  void at(double t, double& bx, double& by) const;
};
SegmentBezier segment_bezier(const Stroke& curve, int s);

// The parameter among 0.01, 0.02, ... (100 samples below 1) whose point is
// strictly the nearest to (px, py); 0.5 when every sample is 10000 or more
// away.
float nearest_parameter(const SegmentBezier& b, double px, double py);

// Inserts a point into segment s at parameter t, on the segment; the new
// point is s + 1 and the tangents next to it shrink to match.
void split_segment(Stroke& curve, int s, float t);

// The point a Ctrl+Alt click outside a segment creates at (x, y).
ControlPoint new_point_template(float x, float y);
// Inserts `p` as point 0 of curve c (nothing when c is not a curve).
void insert_first_point(StrokeSet& set, int c, const ControlPoint& p);
// Appends an empty open curve with room for a few points.
void append_empty_curve(StrokeSet& set);

// Gives points 0 and 1 of a curve tangents that follow its first points:
// a straight third for two points, a smooth turn through point 1 for more.
void smooth_first_points(Stroke& curve);
// The same for curve c of a set, when it exists.
void smooth_first_points(StrokeSet& set, int c);

// The context menu's commands on one curve set; each does nothing when c is
// not a curve of the set. Deleting a curve's only point deletes the curve.
void delete_point(StrokeSet& set, int c, int j);
void delete_curve(StrokeSet& set, int c);
void toggle_closed(StrokeSet& set, int c);

// Calls f on every keyshape of a table.
template <class F>
void for_each_keyshape(KeyshapeTable& keys, F&& f) {
  for (auto& key : keys) f(*key.second);
}

}  // namespace Zarn::Morvane
