// SPDX-License-Identifier: Apache-2.0
// Correspondences, mask test and mapping of the warp built from curve pairs.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "warp/warp_field.h"

namespace Zarn::Morvane {
namespace {

using Zy::Image::Vector3;

ControlPoint point(float x, float y, float in_dx = 0, float in_dy = 0, float out_dx = 0,
                   float out_dy = 0, int32_t flags = 0) {
  return {x, y, in_dx, in_dy, out_dx, out_dy, flags};
}

// The cubic segment a -> b at t, in double, straight from the Bernstein form.
std::array<double, 2> bezier(const ControlPoint& a, const ControlPoint& b, double t) {
  const double s = 1.0 - t;
  const double c0 = s * s * s, c1 = 3 * s * s * t, c2 = 3 * s * t * t, c3 = t * t * t;
  return {c0 * a.x + c1 * (a.x + a.out_dx) + c2 * (b.x + b.in_dx) + c3 * b.x,
          c0 * a.y + c1 * (a.y + a.out_dy) + c2 * (b.y + b.in_dy) + c3 * b.y};
}

class WarpField : public ::testing::Test {
 protected:
  WarpField() {
    geo.src_curves = &src;
    geo.dst_curves = &dst;
  }
  Stroke& add(StrokeSet& set, std::vector<ControlPoint> points, bool closed = false) {
    set.curves.push_back({closed ? kStrokeClosed : 0, std::move(points)});
    return set.curves.back();
  }
  // Entry i of both lists against source position s and destination d.
  void expect_entry(size_t i, std::array<double, 2> s, std::array<double, 2> d, double tol) {
    ASSERT_LT(i, geo.x_list.size());
    const Vector3& ex = geo.x_list[i];
    const Vector3& ey = geo.y_list[i];
    const auto& at = geo.reverse ? s : d;
    const auto& to = geo.reverse ? d : s;
    EXPECT_NEAR(ex.x, at[0], tol) << "entry " << i;
    EXPECT_NEAR(ex.y, at[1], tol) << "entry " << i;
    EXPECT_EQ(ey.x, ex.x) << "entry " << i;
    EXPECT_EQ(ey.y, ex.y) << "entry " << i;
    EXPECT_NEAR(ex.z, to[0] - at[0], tol) << "entry " << i;
    EXPECT_NEAR(ey.z, to[1] - at[1], tol) << "entry " << i;
  }

  StrokeSet src, dst;
  WarpGeo geo{nullptr, nullptr};
};

TEST_F(WarpField, NewOperatorIsTheIdentity) {
  build_correspondences(geo);
  EXPECT_TRUE(geo.x_list.empty());
  for (const double x : {0.5, 123.25, -40.0}) {
    const MappedPoint m = map_point(geo, x, 2 * x);
    EXPECT_EQ(m.x, x);
    EXPECT_EQ(m.y, 2 * x);
  }
}

// The segment used below: source and destination differ in position and
// tangents, so every sample has its own displacement.
class CurveSampling : public WarpField, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    geo.reverse = GetParam();
    s0 = point(100, 100, 0, 0, 40, -30);
    s1 = point(260, 180, -20, -50);
    d0 = point(110, 95, 0, 0, 30, 10);
    d1 = point(250, 200, -40, 0);
  }
  ControlPoint s0, s1, d0, d1;
};

TEST_P(CurveSampling, OpenCurveGivesPointSamplesPoint) {
  add(src, {s0, s1});
  add(dst, {d0, d1});
  build_correspondences(geo);
  ASSERT_EQ(geo.x_list.size(), 8u);
  ASSERT_EQ(geo.y_list.size(), 8u);
  expect_entry(0, {s0.x, s0.y}, {d0.x, d0.y}, 0.0);
  for (int k = 1; k <= 6; ++k) {
    expect_entry(k, bezier(s0, s1, k / 7.0), bezier(d0, d1, k / 7.0), 1e-3);
  }
  expect_entry(7, {s1.x, s1.y}, {d1.x, d1.y}, 0.0);
}

TEST_P(CurveSampling, ClosedCurveStartsWithItsLastPoint) {
  add(src, {s0, s1}, true);
  add(dst, {d0, d1}, true);
  build_correspondences(geo);
  ASSERT_EQ(geo.x_list.size(), 14u);
  expect_entry(0, {s1.x, s1.y}, {d1.x, d1.y}, 0.0);
  for (int k = 1; k <= 6; ++k) {
    expect_entry(k, bezier(s1, s0, k / 7.0), bezier(d1, d0, k / 7.0), 1e-3);
  }
  expect_entry(7, {s0.x, s0.y}, {d0.x, d0.y}, 0.0);
  for (int k = 1; k <= 6; ++k) {
    expect_entry(7 + k, bezier(s0, s1, k / 7.0), bezier(d0, d1, k / 7.0), 1e-3);
  }
}

TEST_P(CurveSampling, MapPointFollowsTheCorrespondencesInItsDirection) {
  // Four curves give enough spread for a well-posed fit.
  add(src, {s0, s1});
  add(dst, {d0, d1});
  add(src, {point(400, 500), point(700, 520), point(650, 800)});
  add(dst, {point(410, 490), point(690, 530), point(660, 790)});
  geo.curve_res = 3;
  build_correspondences(geo);
  ASSERT_EQ(geo.x_list.size(), 4u + 7u);
  // At a correspondence's position the warp lands on its partner.
  const ControlPoint& from = geo.reverse ? s1 : d1;
  const ControlPoint& to = geo.reverse ? d1 : s1;
  const MappedPoint m = map_point(geo, from.x, from.y);
  EXPECT_NEAR(m.x, to.x, 1e-6);
  EXPECT_NEAR(m.y, to.y, 1e-6);
  geo.warp_amount = 0.5;
  const MappedPoint half = map_point(geo, from.x, from.y);
  EXPECT_NEAR(half.x, (from.x + to.x) / 2, 1e-6);
  EXPECT_NEAR(half.y, (from.y + to.y) / 2, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(WarpField, CurveSampling, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "reverse" : "forward"; });

TEST_F(WarpField, LowCurveResolutionEntersOnlyControlPoints) {
  for (const int res : {1, 0, -3}) {
    src.curves.clear();
    dst.curves.clear();
    add(src, {point(0, 0, 0, 0, 50, 50), point(100, 0), point(100, 100)});
    add(dst, {point(5, 0), point(105, 0), point(100, 110)}, false);
    geo.curve_res = res;
    build_correspondences(geo);
    ASSERT_EQ(geo.x_list.size(), 3u) << res;
    expect_entry(1, {100, 0}, {105, 0}, 0.0);
  }
}

TEST_F(WarpField, EqualSetsGiveTheExactIdentity) {
  add(src, {point(100, 100, 0, 0, 20, 5), point(400, 120), point(300, 500)}, true);
  dst = src;
  build_correspondences(geo);
  ASSERT_EQ(geo.x_list.size(), 21u);
  for (const Vector3& e : geo.x_list) EXPECT_EQ(e.z, 0.0f);
  for (const double x : {0.0, 250.5, 1919.0}) {
    const MappedPoint m = map_point(geo, x, x / 2);
    EXPECT_EQ(m.x, x);
    EXPECT_EQ(m.y, x / 2);
  }
}

TEST_F(WarpField, CurvesWithoutAFullPartnerAreLeftOut) {
  add(src, {point(0, 0), point(10, 0)});
  add(dst, {point(1, 1), point(11, 1), point(50, 50)});  // more points: the first two pair
  add(src, {point(0, 100), point(10, 100), point(20, 100)});
  add(dst, {point(0, 101), point(10, 101)});  // fewer points: left out
  add(src, {point(0, 200)});                  // no destination curve: left out
  geo.curve_res = 1;
  build_correspondences(geo);
  ASSERT_EQ(geo.x_list.size(), 2u);
  expect_entry(0, {0, 0}, {1, 1}, 0.0);
  expect_entry(1, {10, 0}, {11, 1}, 0.0);
}

// A row of positions mapped together gets each position's own numbers from
// map_point, bit for bit: through the fast field inside its region, term by
// term outside it (the row runs far past the curves), and unmoved outside
// the mask.
TEST_F(WarpField, MapRowGivesEveryPositionItsOwnNumbers) {
  for (const bool mask : {false, true}) {
    SCOPED_TRACE(mask ? "mask" : "no mask");
    src.curves.clear();
    dst.curves.clear();
    geo.first_is_mask = mask;
    add(src, {point(100, 100), point(500, 100), point(500, 400), point(100, 400)}, true);
    add(dst, {point(100, 100), point(500, 100), point(500, 400), point(100, 400)}, true);
    add(src, {point(200, 200, 0, 0, 40, -30), point(400, 250, -20, 30), point(300, 350)}, true);
    add(dst, {point(210, 190, 0, 0, 40, -30), point(390, 260, -20, 30), point(305, 340)}, true);
    geo.curve_res = 12;
    build_correspondences(geo);
    ASSERT_GE(geo.spline_x.points.size(), kFieldMinCorrespondences);
    ASSERT_FALSE(geo.field.empty());
    std::vector<double> x;
    for (double px = -300.25; px < 1000.0; px += 0.75) x.push_back(px);
    for (const double y : {99.5, 230.25, 300.0, 399.75, 700.5}) {
      std::vector<MappedPoint> row(x.size());
      map_row(geo, x.data(), x.size(), y, row.data());
      int moved = 0;
      for (size_t i = 0; i < x.size(); ++i) {
        const MappedPoint alone = map_point(geo, x[i], y);
        ASSERT_EQ(row[i].x, alone.x) << x[i] << "," << y;
        ASSERT_EQ(row[i].y, alone.y) << x[i] << "," << y;
        moved += row[i].x != x[i] || row[i].y != y;
      }
      if (y > 200.0 && y < 380.0) {
        EXPECT_GT(moved, 0) << y;
      }
    }
  }
}

// The mask: a square with corners (100, 100) and (300, 300) whose top edge
// bows inwards to about y = 175 when drawn as a curve.
class Mask : public WarpField {
 protected:
  Mask() {
    geo.first_is_mask = true;
    add(dst, {point(100, 100, 0, 0, 60, 100), point(300, 100, -60, 100), point(300, 300),
              point(100, 300)});  // open flag: the outline is closed all the same
  }
};

TEST_F(Mask, HalfOpenRuleOnHorizontalEdgeLevels) {
  for (const int res : {0, 1, 7}) {
    geo.curve_res = res;
    EXPECT_TRUE(inside_mask(geo, 200.0f, 250.0f)) << res;
    EXPECT_TRUE(inside_mask(geo, 200.0f, 300.0f)) << res;  // y1 < y <= y2 counts the bottom
    EXPECT_FALSE(inside_mask(geo, 200.0f, 300.01f)) << res;
    EXPECT_FALSE(inside_mask(geo, 50.0f, 250.0f)) << res;
    EXPECT_FALSE(inside_mask(geo, 350.0f, 250.0f)) << res;
    EXPECT_FALSE(inside_mask(geo, 100.0f, 250.0f)) << res;  // on the left edge: not right of it
  }
  geo.curve_res = 1;
  EXPECT_FALSE(inside_mask(geo, 200.0f, 100.0f));  // the top edge's own level
  EXPECT_TRUE(inside_mask(geo, 200.0f, 130.0f));   // inside the polygon of the control points
  geo.curve_res = 7;
  EXPECT_FALSE(inside_mask(geo, 200.0f, 130.0f));  // above the bowed curve
  EXPECT_TRUE(inside_mask(geo, 200.0f, 190.0f));
}

TEST_F(Mask, CopiesCurveZeroAndDropsSamplesOutside) {
  add(src, {point(90, 90, 1, 2, 3, 4, 5), point(310, 95), point(305, 310, 0, 0, 0, 0, 9),
            point(95, 305)});
  add(src, {point(150, 250), point(450, 250)});
  add(dst, {point(160, 240), point(460, 240)});
  build_correspondences(geo);
  for (size_t j = 0; j < 4; ++j) {
    const ControlPoint& s = src.curves[0].points[j];
    const ControlPoint& d = dst.curves[0].points[j];
    EXPECT_EQ(std::memcmp(&s, &d, sizeof(ControlPoint)), 0) << "point " << j;
  }
  // Curve 0, open: 4 + 3 * 6 entries, all without displacement. Curve 1:
  // point 0, the samples that lie inside (k = 1, 2, 3 of 7: with zero tangents
  // the samples crowd towards the ends), and point 1, which is entered
  // although it lies outside.
  ASSERT_EQ(geo.x_list.size(), 22u + 5u);
  for (size_t i = 0; i < 22; ++i) {
    EXPECT_EQ(geo.x_list[i].z, 0.0f) << i;
    EXPECT_EQ(geo.y_list[i].z, 0.0f) << i;
  }
  expect_entry(22, {150, 250}, {160, 240}, 0.0);
  const Stroke &s1 = src.curves[1], &d1 = dst.curves[1];
  for (int k = 1; k <= 3; ++k) {
    expect_entry(22 + k, bezier(s1.points[0], s1.points[1], k / 7.0),
                 bezier(d1.points[0], d1.points[1], k / 7.0), 1e-3);
  }
  expect_entry(26, {450, 250}, {460, 240}, 0.0);

  const MappedPoint outside = map_point(geo, 600.5, 250.5);
  EXPECT_EQ(outside.x, 600.5);
  EXPECT_EQ(outside.y, 250.5);
  const MappedPoint inside = map_point(geo, 200.0, 245.0);
  EXPECT_GT(std::abs(inside.x - 200.0) + std::abs(inside.y - 245.0), 1.0);
}

// Mapping two positions at once gives what each gives alone, whichever side
// of the mask outline each lies on, and without a mask.
TEST_F(Mask, PairsOfPositionsMapAsEachAlone) {
  add(src, {point(150, 250), point(450, 250)});
  add(dst, {point(160, 240), point(460, 240)});
  build_correspondences(geo);
  const std::array<double, 2> inside{200.0, 245.0}, also_inside{250.5, 190.25},
      outside{600.5, 250.5};
  for (const bool mask : {true, false}) {
    geo.first_is_mask = mask;
    for (const auto& [a, b] : std::vector<std::pair<std::array<double, 2>, std::array<double, 2>>>{
             {inside, also_inside}, {inside, outside}, {outside, inside}, {outside, outside}}) {
      const auto both = map_point_pair(geo, a[0], a[1], b[0], b[1]);
      const MappedPoint ma = map_point(geo, a[0], a[1]), mb = map_point(geo, b[0], b[1]);
      EXPECT_EQ(both[0].x, ma.x);
      EXPECT_EQ(both[0].y, ma.y);
      EXPECT_EQ(both[1].x, mb.x);
      EXPECT_EQ(both[1].y, mb.y);
    }
  }
}

TEST_F(Mask, EmptyMaskCurveLeavesEverythingOutside) {
  dst.curves[0].points.clear();
  add(src, {});
  add(src, {point(150, 250), point(450, 250)});
  add(dst, {point(160, 240), point(460, 240)});
  add(src, {point(150, 500), point(450, 400)});
  add(dst, {point(160, 490), point(460, 420)});
  build_correspondences(geo);
  ASSERT_EQ(geo.x_list.size(), 4u);  // control points only: every sample dropped
  expect_entry(1, {450, 250}, {460, 240}, 0.0);
  for (const double x : {155.0, 200.0, 449.0}) {
    const MappedPoint m = map_point(geo, x, 250.0);
    EXPECT_EQ(m.x, x);
    EXPECT_EQ(m.y, 250.0);
  }
}

// Awkward but ordinary layouts still give a sound warp.

// All correspondences on one line: the fit cannot tell how the warp changes
// across the line, and the warp does not change across it. A curve moved
// by (3, 4) moves every point by (3, 4), also 40 pixels off the line.
TEST_F(WarpField, CorrespondencesOnOneLineMoveOffTheLineAsOnIt) {
  struct Line {
    const char* name;
    ControlPoint a, b;
    int curve_res;
  };
  for (const Line& line :
       {Line{"level, two points", point(100, 300), point(500, 300), 1},
        Line{"level, sampled", point(100, 300), point(500, 300), 7},
        Line{"slanted, two points", point(123.5f, 71.25f), point(611, 433.5f), 1},
        Line{"slanted, sampled", point(123.5f, 71.25f), point(611, 433.5f), 7},
        Line{"upright, sampled", point(250, 40), point(250, 900), 5}}) {
    for (const bool reverse : {false, true}) {
      SCOPED_TRACE(testing::Message() << line.name << (reverse ? ", reverse" : ""));
      src.curves.clear();
      dst.curves.clear();
      add(src, {line.a, line.b});
      add(dst, {point(line.a.x + 3, line.a.y + 4), point(line.b.x + 3, line.b.y + 4)});
      geo.curve_res = line.curve_res;
      geo.reverse = reverse;
      build_correspondences(geo);
      // Along the line's normal, on both sides, and beyond its ends.
      const double nx = -(line.b.y - line.a.y), ny = line.b.x - line.a.x;
      const double unit = std::hypot(nx, ny);
      const double mx = (line.a.x + line.b.x) / 2.0, my = (line.a.y + line.b.y) / 2.0;
      for (const double off : {-40.0, -5.0, 0.0, 40.0, 300.0}) {
        const double x = mx + off * nx / unit, y = my + off * ny / unit;
        const MappedPoint m = map_point(geo, x, y);
        const double sign = reverse ? 1.0 : -1.0;
        // Sampled displacements are float differences, within 1e-5 of (3, 4).
        EXPECT_NEAR(m.x, x + sign * 3.0, 1e-4) << off;
        EXPECT_NEAR(m.y, y + sign * 4.0, 1e-4) << off;
      }
    }
  }
}

// Two correspondences at one position: two curves that share a destination
// end point but not the source one become one correspondence with the mean
// displacement; curves that share both ends warp as if the point were
// entered once.
TEST_F(WarpField, CorrespondencesAtOnePositionAreMerged) {
  const auto build = [this](ControlPoint second_source_start) {
    src.curves.clear();
    dst.curves.clear();
    add(src, {point(100, 100), point(300, 100)});
    add(dst, {point(105, 110), point(300, 120)});
    add(src, {second_source_start, point(450, 330)});
    add(dst, {point(300, 120), point(440, 320)});
    add(src, {point(120, 400), point(250, 420), point(380, 500)});
    add(dst, {point(125, 410), point(245, 425), point(390, 495)});
    geo.curve_res = 4;
    build_correspondences(geo);
  };
  // Destination (300, 120) shows source (300, 100) by one curve and
  // (310, 130) by the other: the warp shows their mean, (305, 115).
  build(point(310, 130));
  MappedPoint m = map_point(geo, 300, 120);
  EXPECT_NEAR(m.x, 305.0, 1e-4);
  EXPECT_NEAR(m.y, 115.0, 1e-4);
  // Nearby the warp stays near both: no swing of tens of pixels.
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{304, 124}, {296, 117}}) {
    m = map_point(geo, x, y);
    EXPECT_LT(std::hypot(m.x - (x + 5), m.y - (y - 5)), 8.0) << x << "," << y;
  }

  // Joined at source (300, 100) too, the two curves warp exactly as one
  // curve through the three points, which enters the shared point once.
  build(point(300, 100));
  std::vector<MappedPoint> joined;
  const std::vector<std::pair<double, double>> probes = {{300, 120}, {200, 250}, {50, 40},
                                                         {600, 700}, {440, 320}, {371, 222}};
  for (const auto& [x, y] : probes) joined.push_back(map_point(geo, x, y));
  src.curves.erase(src.curves.begin(), src.curves.begin() + 2);
  dst.curves.erase(dst.curves.begin(), dst.curves.begin() + 2);
  add(src, {point(100, 100), point(300, 100), point(450, 330)});
  add(dst, {point(105, 110), point(300, 120), point(440, 320)});
  build_correspondences(geo);
  for (size_t i = 0; i < probes.size(); ++i) {
    const MappedPoint once = map_point(geo, probes[i].first, probes[i].second);
    EXPECT_NEAR(joined[i].x, once.x, 1e-6) << i;
    EXPECT_NEAR(joined[i].y, once.y, 1e-6) << i;
  }
  EXPECT_NEAR(joined[0].x, 300.0, 1e-6);
  EXPECT_NEAR(joined[0].y, 100.0, 1e-6);
}

}  // namespace
}  // namespace Zarn::Morvane
