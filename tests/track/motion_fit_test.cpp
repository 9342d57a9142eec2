// SPDX-License-Identifier: Apache-2.0
// The robust motion fits against known motions: each model recovers its
// motion from points a third of which were mistracked, a straight curve gets
// no guessed stretch across itself, and the local linear part that turns the
// tangents is the motion's derivative.
#include <gmock/gmock.h>

#include <cmath>

#include "track/motion_fit.h"

namespace {

using namespace Zarn::Morvane;

// Points on a ring with some spread inside it.
std::vector<Point2> ring(int n, Point2 centre, double radius) {
  std::vector<Point2> points;
  for (int i = 0; i < n; ++i) {
    const double a = 2.399963 * i;  // the golden angle: no two points line up
    const double r = radius * (0.6 + 0.4 * std::fmod(i * 0.618034, 1.0));
    points.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
  }
  return points;
}

Motion known(MotionModel model) {
  Motion m;
  const double a = 0.1, s = 1.07;
  switch (model) {
    case MotionModel::Translation:
      m.m = {1, 0, 12.5, 0, 1, -7.25, 0, 0, 1};
      break;
    case MotionModel::Similarity:
      m.m = {s * std::cos(a), -s * std::sin(a), 30, s * std::sin(a), s * std::cos(a), -20, 0, 0, 1};
      break;
    case MotionModel::Affine:
      m.m = {1.05, 0.08, 14, -0.06, 0.93, 9, 0, 0, 1};
      break;
    case MotionModel::Perspective:
      m.m = {1.02, 0.05, 10, -0.03, 0.97, 4, 2e-4, -1e-4, 1};
      break;
  }
  return m;
}

class FitModels : public ::testing::TestWithParam<MotionModel> {};

TEST_P(FitModels, RecoverTheirMotionPastMistrackedPoints) {
  const Motion truth = known(GetParam());
  const std::vector<Point2> from = ring(60, {400, 300}, 150);
  std::vector<Point2> to;
  for (const Point2& p : from) to.push_back(truth.apply(p));
  // Every third point mistracked by 5 to 25 pixels.
  for (size_t i = 0; i < to.size(); i += 3) to[i] = to[i] + Point2{5.0 + i % 20, -3.0 - i % 7};
  const auto fit = fit_motion(GetParam(), from, to, 1.0);
  ASSERT_TRUE(fit.has_value());
  EXPECT_EQ(fit->model, GetParam());
  EXPECT_EQ(fit->inlier_count, 40u);
  for (size_t i = 0; i < from.size(); ++i) {
    EXPECT_EQ(fit->inliers[i], i % 3 != 0) << i;
    EXPECT_LE(distance(fit->motion.apply(from[i]), truth.apply(from[i])), 1e-4) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(MotionFit, FitModels,
                         ::testing::Values(MotionModel::Translation, MotionModel::Similarity,
                                           MotionModel::Affine, MotionModel::Perspective),
                         [](const auto& info) { return motion_model_name(info.param); });

TEST(MotionFit, AStraightCurveGetsASimilarityNotAGuessedStretchAcrossIt) {
  // Points along a line that strays a pixel from straight, moved by a
  // similarity plus noise a tenth of a pixel high: an affine fit would turn
  // that noise into a shear across the line.
  std::vector<Point2> from, to;
  const Motion truth = known(MotionModel::Similarity);
  for (int i = 0; i < 40; ++i) {
    const Point2 p{100.0 + 10 * i, 200.0 + 2.5 * i + std::sin(i * 0.7)};
    from.push_back(p);
    to.push_back(truth.apply(p) + Point2{0.1 * std::sin(i * 1.3), 0.1 * std::cos(i * 2.1)});
  }
  for (const MotionModel asked : {MotionModel::Affine, MotionModel::Perspective}) {
    const auto fit = fit_motion(asked, from, to, 1.0);
    ASSERT_TRUE(fit.has_value());
    EXPECT_EQ(fit->model, MotionModel::Similarity);
    // 100 pixels off the line the fitted motion still agrees with the truth.
    const Point2 off{300, 100};
    EXPECT_LE(distance(fit->motion.apply(off), truth.apply(off)), 0.5);
  }
}

TEST(MotionFit, TooFewPointsGetTheRichestModelTheyDetermine) {
  const Motion truth = known(MotionModel::Translation);
  const std::vector<Point2> one{{5, 5}};
  const auto fit = fit_motion(MotionModel::Perspective, one, {truth.apply(one[0])}, 1.0);
  ASSERT_TRUE(fit.has_value());
  EXPECT_EQ(fit->model, MotionModel::Translation);
  EXPECT_LE(distance(fit->motion.apply({50, 70}), truth.apply({50, 70})), 1e-9);
  EXPECT_FALSE(fit_motion(MotionModel::Affine, {}, {}, 1.0).has_value());
}

TEST(MotionFit, TurnIsTheMotionsDerivative) {
  const Motion m = known(MotionModel::Perspective);
  const Point2 p{320, 240}, offset{12, -5};
  const double h = 1e-4;
  const Point2 numeric = (m.apply(p + offset * h) - m.apply(p - offset * h)) * (0.5 / h);
  const Point2 turned = m.turn(p, offset);
  EXPECT_NEAR(turned.x, numeric.x, 1e-6);
  EXPECT_NEAR(turned.y, numeric.y, 1e-6);
}

}  // namespace
