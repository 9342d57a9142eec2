// SPDX-License-Identifier: Apache-2.0
// Curves sampled for tracking: samples lie on the Bezier segments, as dense
// as asked, with the control points among them; a point's neighbourhood
// wraps round a closed curve and ends at an open one's ends.
#include <gmock/gmock.h>

#include "track/curve_samples.h"

namespace {

using namespace Zarn::Morvane;

ControlPoint point(float x, float y, float dx = 0, float dy = 0) {
  return ControlPoint{x, y, -dx, -dy, dx, dy, 0};
}

TEST(CurveSamples, LieOnTheSegmentsAsDenseAsAsked) {
  // A straight open segment 100 pixels long, tangents a third of the way.
  Stroke line;
  line.points = {point(10, 20, 100.0f / 3, 0), point(110, 20, 100.0f / 3, 0)};
  const CurveSamples samples = sample_curve(line, 8.0, 4);
  // ceil(100 / 8) = 13 steps: 13 samples from the first point, and the last.
  ASSERT_EQ(samples.samples.size(), 14u);
  EXPECT_FALSE(samples.closed);
  for (size_t i = 0; i < samples.samples.size(); ++i) {
    const CurveSample& s = samples.samples[i];
    EXPECT_NEAR(s.position.y, 20.0, 1e-9);
    // Evenly spaced tangents make the cubic move at an even speed.
    EXPECT_NEAR(s.position.x, 10.0 + 100.0 * s.along, 1e-6);
  }
  EXPECT_EQ(samples.point_samples, (std::vector<size_t>{0, 13}));
  EXPECT_DOUBLE_EQ(samples.samples[13].along, 1.0);
}

TEST(CurveSamples, AShortSegmentStillGetsTheLeastCountAndAClosedCurveItsLastSegment) {
  Stroke square;
  square.flags = kStrokeClosed;
  square.points = {point(0, 0), point(4, 0), point(4, 4), point(0, 4)};
  const CurveSamples samples = sample_curve(square, 8.0, 4);
  EXPECT_TRUE(samples.closed);
  ASSERT_EQ(samples.samples.size(), 16u);  // four segments of four, the way back included
  EXPECT_EQ(samples.point_samples, (std::vector<size_t>{0, 4, 8, 12}));
  // The segment back to point 0 at three quarters of its parameter: with no
  // tangents a cubic eases in and out, so it lies at 4 (u^3 + 3 u^2 t) =
  // 0.625, not a quarter of the way from its end.
  EXPECT_NEAR(samples.samples[15].position.x, 0.0, 1e-9);
  EXPECT_NEAR(samples.samples[15].position.y, 0.625, 1e-9);
  // Point 0 and the last sample are a quarter segment apart the short way.
  EXPECT_NEAR(along_distance(samples, 0.0, samples.samples[15].along), 0.25, 1e-12);
  Stroke open = square;
  open.flags = 0;
  const CurveSamples open_samples = sample_curve(open, 8.0, 4);
  EXPECT_EQ(open_samples.samples.size(), 13u);
  EXPECT_NEAR(along_distance(open_samples, 0.0, 2.75), 2.75, 1e-12);
}

TEST(CurveSamples, ASinglePointIsOneSample) {
  Stroke dot;
  dot.points = {point(3, 4)};
  const CurveSamples samples = sample_curve(dot, 8.0, 4);
  ASSERT_EQ(samples.samples.size(), 1u);
  EXPECT_EQ(samples.point_samples, (std::vector<size_t>{0}));
}

}  // namespace
