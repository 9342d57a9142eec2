// SPDX-License-Identifier: Apache-2.0
// Fitting two corresponding point lists with the same parameters: the curves
// follow their points, their control points sit on the same data points on
// both sides, and a similar pair gives similar curves.
#include "suggest/curve_pair_fit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Zarn::Morvane {
namespace {

// Point t of a wavy curve: 40 px of a sine over 300 px.
PlanePoint wave(double t) {
  return {100 + 300 * t, 200 + 40 * std::sin(6 * t)};
}

std::vector<PlanePoint> sampled(int n, PlanePoint (*map)(PlanePoint)) {
  std::vector<PlanePoint> points;
  for (int i = 0; i < n; ++i) points.push_back(map(wave(i / (n - 1.0))));
  return points;
}

// The distance from p to the curve, by dense sampling of its segments.
double distance_to(const Stroke& s, PlanePoint p) {
  double best = 1e300;
  for (size_t k = 0; k + 1 < s.points.size(); ++k) {
    const ControlPoint& a = s.points[k];
    const ControlPoint& b = s.points[k + 1];
    for (int i = 0; i <= 400; ++i) {
      const double t = i / 400.0, u = 1 - t;
      const double x = u * u * u * a.x + 3 * u * u * t * (a.x + a.out_dx) +
                       3 * u * t * t * (b.x + b.in_dx) + t * t * t * b.x;
      const double y = u * u * u * a.y + 3 * u * u * t * (a.y + a.out_dy) +
                       3 * u * t * t * (b.y + b.in_dy) + t * t * t * b.y;
      best = std::min(best, std::hypot(x - p.x, y - p.y));
    }
  }
  return best;
}

// The data point a control point sits on, or -1.
int data_index(const ControlPoint& c, const std::vector<PlanePoint>& points) {
  for (size_t i = 0; i < points.size(); ++i)
    if (std::abs(c.x - points[i].x) < 1e-3 && std::abs(c.y - points[i].y) < 1e-3)
      return static_cast<int>(i);
  return -1;
}

PlanePoint same(PlanePoint p) {
  return p;
}
// Stretched twice as wide and sheared: its own chord lengths would give
// other parameters than the source's.
PlanePoint stretched(PlanePoint p) {
  return {2 * p.x + 0.3 * p.y, p.y - 50};
}
// Turned by 30 degrees, scaled by 1.5 and moved.
PlanePoint similar(PlanePoint p) {
  const double c = 1.5 * std::cos(0.5236), s = 1.5 * std::sin(0.5236);
  return {c * p.x - s * p.y + 40, s * p.x + c * p.y - 12};
}

TEST(CurvePairFit, CurvesFollowTheirPointsAndShareTheirSplits) {
  for (auto* map : {same, stretched, similar}) {
    const std::vector<PlanePoint> from = sampled(25, same), to = sampled(25, map);
    const double tolerance = 0.5;
    const CurvePair pair = fit_curve_pair(from, to, tolerance);
    ASSERT_EQ(pair.source.points.size(), pair.destination.points.size());
    EXPECT_GE(pair.source.points.size(), 2u);
    EXPECT_LT(pair.source.points.size(), 25u) << "no point saved by fitting";
    EXPECT_FALSE(pair.source.closed());
    for (size_t k = 0; k < pair.source.points.size(); ++k) {
      const int i = data_index(pair.source.points[k], from);
      EXPECT_GE(i, 0) << "source control point " << k << " is not a data point";
      EXPECT_EQ(data_index(pair.destination.points[k], to), i) << "control point " << k;
    }
    EXPECT_EQ(data_index(pair.source.points.front(), from), 0);
    EXPECT_EQ(data_index(pair.source.points.back(), from), 24);
    for (size_t i = 0; i < from.size(); ++i) {
      EXPECT_LE(distance_to(pair.source, from[i]), tolerance + 0.01) << "source point " << i;
      EXPECT_LE(distance_to(pair.destination, to[i]), tolerance + 0.01)
          << "destination point " << i;
    }
  }
}

TEST(CurvePairFit, ASimilarPairGivesTheSimilarCurve) {
  const CurvePair pair = fit_curve_pair(sampled(25, same), sampled(25, similar), 0.5);
  for (size_t k = 0; k < pair.source.points.size(); ++k) {
    const ControlPoint& a = pair.source.points[k];
    const ControlPoint& b = pair.destination.points[k];
    const PlanePoint tip = similar({a.x + a.out_dx, a.y + a.out_dy});
    EXPECT_NEAR(b.x + b.out_dx, tip.x, 1e-2) << k;
    EXPECT_NEAR(b.y + b.out_dy, tip.y, 1e-2) << k;
  }
}

TEST(CurvePairFit, TwoPointsGiveAStraightThirdsSegment) {
  const CurvePair pair = fit_curve_pair({{0, 0}, {30, 60}}, {{10, 10}, {10, 40}}, 0.5);
  ASSERT_EQ(pair.source.points.size(), 2u);
  EXPECT_FLOAT_EQ(pair.source.points[0].out_dx, 10);
  EXPECT_FLOAT_EQ(pair.source.points[0].out_dy, 20);
  EXPECT_FLOAT_EQ(pair.source.points[1].in_dx, -10);
  EXPECT_FLOAT_EQ(pair.destination.points[1].in_dy, -10);
}

TEST(CurvePairFit, ListsThatCannotPairAreRefused) {
  EXPECT_THROW(fit_curve_pair({{0, 0}}, {{0, 0}}, 0.5), std::invalid_argument);
  EXPECT_THROW(fit_curve_pair({{0, 0}, {1, 1}}, {{0, 0}}, 0.5), std::invalid_argument);
}

}  // namespace
}  // namespace Zarn::Morvane
