// SPDX-License-Identifier: Apache-2.0
// The curve edits behind the viewer's callbacks, on plain curve data:
// first-points smoothing, the nearest parameter on a segment, splitting a
// segment (also the closing one), and the jack matrix's order of operations.
#include "viewer/curve_edits.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Zy/Image/Knob_Closure.h"
#include "curves/grid_knob.h"
#include "tests/curves/curve_builders.h"
#include "viewer/transform_jack.h"

namespace Zarn::Morvane {
namespace {

using Zy::Image::Vector2;

ControlPoint at(float x, float y, float in_dx = 0, float in_dy = 0, float out_dx = 0,
                float out_dy = 0, int flags = 0) {
  return ControlPoint{x, y, in_dx, in_dy, out_dx, out_dy, flags};
}

void expect_tangents(const ControlPoint& p, Vector2 in, Vector2 out) {
  EXPECT_NEAR(p.in_dx, in.x, 1e-5f);
  EXPECT_NEAR(p.in_dy, in.y, 1e-5f);
  EXPECT_NEAR(p.out_dx, out.x, 1e-5f);
  EXPECT_NEAR(p.out_dy, out.y, 1e-5f);
}

TEST(SmoothFirstPoints, TwoPointsGetAStraightThirdBothWays) {
  Stroke curve;
  curve.points = {at(10, 20, 7, 7, 7, 7), at(40, 60, 9, 9, 9, 9)};
  smooth_first_points(curve);
  const Vector2 third(10.0f, 40.0f / 3.0f);
  for (const ControlPoint& p : curve.points) expect_tangents(p, third * -1.0f, third);
  EXPECT_EQ(curve.points[0].x, 10.0f) << "positions stay";
  EXPECT_EQ(curve.points[1].y, 60.0f);
}

// Three points of a symmetric arc, walked both ways: point 1's tangent runs
// parallel to the chord from point 0 to point 2, and point 0's tangent is
// that direction mirrored in the chord to point 1. Later points keep theirs.
TEST(SmoothFirstPoints, ThreePointsTurnSmoothlyThroughPointOne) {
  const float third = std::sqrt(2.0f) / 3.0f;
  struct Case {
    float x0, x2;    // point 1 is (1, 1)
    float towards2;  // +1 when point 2 lies in +x
  };
  for (const Case& c : {Case{0, 2, 1}, Case{2, 0, -1}}) {
    Stroke curve;
    curve.points = {at(c.x0, 0), at(1, 1), at(c.x2, 0, 5, 6, 7, 8), at(9, 9, 1, 2, 3, 4)};
    smooth_first_points(curve);
    expect_tangents(curve.points[1], Vector2(-c.towards2 * third, 0),
                    Vector2(c.towards2 * third, 0));
    expect_tangents(curve.points[0], Vector2(0, -third), Vector2(0, third));
    expect_tangents(curve.points[2], Vector2(5, 6), Vector2(7, 8));
    expect_tangents(curve.points[3], Vector2(1, 2), Vector2(3, 4));
  }
}

TEST(SmoothFirstPoints, OnePointIsLeftAlone) {
  Stroke curve;
  curve.points = {at(1, 2, 3, 4, 5, 6)};
  smooth_first_points(curve);
  expect_tangents(curve.points[0], Vector2(3, 4), Vector2(5, 6));
}

// A straight segment from (0, 0) to (30, 0) with tangents at its thirds:
// B(t) = (30 t, 0).
Stroke straight_segment() {
  Stroke curve;
  curve.points = {at(0, 0, -1, -2, 10, 0, 41), at(30, 0, -10, 0, 3, 4, 42)};
  return curve;
}

TEST(SegmentParameter, NearestSampleOrHalfWhenEverySampleIsFar) {
  const SegmentBezier b = segment_bezier(straight_segment(), 0);
  EXPECT_NEAR(nearest_parameter(b, 9.0, 5.0), 0.3f, 1e-4f);
  const float last = nearest_parameter(b, 100.0, 0.0);
  EXPECT_GT(last, 0.999f) << "100 samples: single-precision steps reach just below 1";
  EXPECT_LT(last, 1.0f);
  EXPECT_NEAR(nearest_parameter(b, -5.0, 0.0), 0.01f, 1e-6f);
  EXPECT_EQ(nearest_parameter(b, 0.0, 20000.0), 0.5f) << "no sample within 10000";
}

TEST(SplitSegment, NewPointLiesOnTheSegmentAndTheNeighbourTangentsShrink) {
  Stroke curve = straight_segment();
  split_segment(curve, 0, 0.5f);
  ASSERT_EQ(curve.points.size(), 3u);
  const ControlPoint& n = curve.points[1];
  EXPECT_FLOAT_EQ(n.x, 15.0f);
  EXPECT_FLOAT_EQ(n.y, 0.0f);
  EXPECT_EQ(n.flags, 41) << "the new point takes the flags of the segment's start";
  // O = 0.5 |(P0 - P3) + (out(0) - in(E)) / 2| = 0.5 |-30 + 10| = 10.
  expect_tangents(n, Vector2(-5, 0), Vector2(5, 0));
  expect_tangents(curve.points[0], Vector2(-1, -2), Vector2(5, 0));
  expect_tangents(curve.points[2], Vector2(-5, 0), Vector2(3, 4));
  EXPECT_EQ(curve.points[2].x, 30.0f);
}

TEST(SplitSegment, ClosingSegmentInsertsAfterTheLastPoint) {
  Stroke curve;
  curve.flags = kStrokeClosed;
  curve.points = {at(0, 0, 0, -10, 10, 0), at(30, 0, -10, 0, 0, 10), at(30, 30, 0, -10, -10, 0)};
  const SegmentBezier closing = segment_bezier(curve, 2);
  double bx, by;
  closing.at(0.25, bx, by);
  split_segment(curve, 2, 0.25f);
  ASSERT_EQ(curve.points.size(), 4u);
  EXPECT_FLOAT_EQ(curve.points[3].x, static_cast<float>(bx));
  EXPECT_FLOAT_EQ(curve.points[3].y, static_cast<float>(by));
  EXPECT_EQ(curve.points[0].x, 0.0f);
  EXPECT_EQ(curve.points[2].y, 30.0f);
  expect_tangents(curve.points[0], Vector2(0, -7.5f), Vector2(10, 0));
  expect_tangents(curve.points[2], Vector2(0, -10), Vector2(-2.5f, 0));
}

TEST(SplitSegment, ClosedOnePointCurveSplitsItsLoop) {
  Stroke curve;
  curve.flags = kStrokeClosed;
  curve.points = {at(5, 5, -20, 20, 20, 20)};
  split_segment(curve, 0, 0.5f);
  ASSERT_EQ(curve.points.size(), 2u);
  EXPECT_FLOAT_EQ(curve.points[1].x, 5.0f);
  EXPECT_FLOAT_EQ(curve.points[1].y, 20.0f);
}

struct NoNode : Zy::Image::Knob_Closure {
  NoNode() : Knob_Closure(nullptr, true) {}
  Zy::Image::Knob* knob(int, int, void*, const char*, const char*, const void*) override {
    return nullptr;
  }
};

// The jack matrix with non-square pixels: scaling and rotating happen in
// square units, so a point one pixel right of the pivot, scaled by 2 in x and
// turned a quarter, ends up 4 pixels above it (2 pixel widths are 4 heights).
TEST(JackMatrix, ComposesInSquareUnitsAboutThePivot) {
  NoNode closure;
  Grid_Knob knob(&closure, nullptr, "srcgrid");
  knob.jack_center = Vector2(10, 20);
  knob.jack_offset = Vector2(5, 0);
  knob.jack_angle = 90;
  knob.jack_scale = Vector2(2, 1);
  knob.pixel_aspect = 2.0;
  Vector2 p = jack_matrix(knob).transform(Vector2(11, 20));
  EXPECT_NEAR(p.x, 15.0f, 1e-5f);
  EXPECT_NEAR(p.y, 24.0f, 1e-5f);

  // Skew acts along the axes turned by the axis angle.
  knob.jack_offset = Vector2(0, 0);
  knob.jack_angle = 0;
  knob.jack_scale = Vector2(1, 1);
  knob.pixel_aspect = 1.0;
  knob.jack_axis_angle = 90;
  knob.jack_skew = 1;
  p = jack_matrix(knob).transform(Vector2(11, 20));
  // (1, 0) turned by -90 is (0, -1); skewed (-1, -1); turned back (1, -1).
  EXPECT_NEAR(p.x, 11.0f, 1e-5f);
  EXPECT_NEAR(p.y, 19.0f, 1e-5f);
  const Vector2 v = jack_matrix(knob).vtransform(Vector2(1, 0));
  EXPECT_NEAR(v.x, 1.0f, 1e-5f) << "tangents take the linear part only";
  EXPECT_NEAR(v.y, -1.0f, 1e-5f);
}

}  // namespace
}  // namespace Zarn::Morvane
