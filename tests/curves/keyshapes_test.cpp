// SPDX-License-Identifier: Apache-2.0
// Keyshape lookup, evaluation (exact, held, blended, cached) and editing.
#include "curves/keyshapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "curve_builders.h"

namespace Zarn::Morvane {
namespace {

using testing::same_curves;
using testing::tagged_set;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One curve with one point at x = `x`, y = x + 1, tangents x + 2 .. x + 5.
StrokeSet one_point_at(float x, int point_flags, int curve_flags) {
  StrokeSet set;
  resize_curves(set, 1);
  set.curves[0].flags = curve_flags;
  set.curves[0].points.push_back({x, x + 1, x + 2, x + 3, x + 4, x + 5, point_flags});
  return set;
}

// Keys at 10 (x = 0, point flags 10, curve flags 0) and 20 (x = 100, point
// flags 20, closed); the current curve starts at x = -7 with its own flags.
struct TwoKeys : ::testing::Test {
  void SetUp() override {
    set_keyshape(keys, 10.0, one_point_at(0.0f, 10, 0));
    set_keyshape(keys, 20.0, one_point_at(100.0f, 20, kStrokeClosed));
    current = one_point_at(-7.0f, 77, 4);
  }
  KeyshapeTable keys;
  StrokeSet current;
  double cached = kNoCachedFrame;
};

TEST(BracketKeys, EmptyTableGivesNoSetsAtFrameOne) {
  const KeyBracket b = bracket_keys(KeyshapeTable(), 5.0);
  EXPECT_EQ(b.earlier, nullptr);
  EXPECT_EQ(b.later, nullptr);
  EXPECT_EQ(b.earlier_frame, 1.0);
  EXPECT_EQ(b.later_frame, 1.0);
}

TEST_F(TwoKeys, BracketFindsKeysAroundEachFrame) {
  const StrokeSet* k10 = keys.at(10.0).get();
  const StrokeSet* k20 = keys.at(20.0).get();
  struct Case {
    double t;
    const StrokeSet* earlier;
    double earlier_frame;
    const StrokeSet* later;
    double later_frame;
  };
  const Case cases[] = {
      {5.0, k10, 10.0, k10, 10.0},
      {10.0, k10, 10.0, k10, 10.0},
      {15.0, k10, 10.0, k20, 20.0},
      {20.0, k20, 20.0, k20, 20.0},
      {25.0, k20, 20.0, k20, 20.0},
      {-std::numeric_limits<double>::infinity(), k10, 10.0, k10, 10.0},
      {std::numeric_limits<double>::infinity(), k20, 20.0, k20, 20.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const KeyBracket b = bracket_keys(keys, c.t);
    EXPECT_EQ(b.earlier, c.earlier);
    EXPECT_EQ(b.earlier_frame, c.earlier_frame);
    EXPECT_EQ(b.later, c.later);
    EXPECT_EQ(b.later_frame, c.later_frame);
  }
}

TEST_F(TwoKeys, NaNFrameMatchesNoKey) {
  // Under `<` a NaN is "equal" to every key; it must not pick one.
  const KeyBracket b = bracket_keys(keys, kNaN);
  EXPECT_EQ(b.earlier, nullptr);
  EXPECT_EQ(b.later, nullptr);
}

TEST_F(TwoKeys, HeldOutsideBlendedBetweenCopiedAtKeys) {
  struct Case {
    double t;
    float x;
  };
  for (const Case c : {Case{5.0, 0.0f}, Case{15.0, 50.0f}, Case{25.0, 100.0f}, Case{12.5, 25.0f}}) {
    SCOPED_TRACE(c.t);
    evaluate_keyshapes(current, cached, keys, c.t);
    EXPECT_EQ(cached, c.t);
    const ControlPoint& p = current.curves[0].points[0];
    EXPECT_FLOAT_EQ(p.x, c.x);
    EXPECT_FLOAT_EQ(p.y, c.x + 1);
    EXPECT_FLOAT_EQ(p.in_dx, c.x + 2);
    EXPECT_FLOAT_EQ(p.in_dy, c.x + 3);
    EXPECT_FLOAT_EQ(p.out_dx, c.x + 4);
    EXPECT_FLOAT_EQ(p.out_dy, c.x + 5);
  }
}

TEST_F(TwoKeys, ExactKeyIsCopiedWithItsFlags) {
  evaluate_keyshapes(current, cached, keys, 10.0);
  EXPECT_TRUE(same_curves(current, *keys.at(10.0)));
  evaluate_keyshapes(current, cached, keys, 20.0);
  EXPECT_TRUE(same_curves(current, *keys.at(20.0)));
  EXPECT_EQ(current.curves[0].flags, kStrokeClosed);
}

TEST_F(TwoKeys, BlendLeavesFlagsAndCountsOfCurrentCurves) {
  evaluate_keyshapes(current, cached, keys, 15.0);
  ASSERT_EQ(current.curves.size(), 1u);
  ASSERT_EQ(current.curves[0].points.size(), 1u);
  EXPECT_EQ(current.curves[0].flags, 4);
  EXPECT_EQ(current.curves[0].points[0].flags, 77);
}

TEST_F(TwoKeys, BlendWeightIsRoundedToFloat) {
  // w = 1/3 in double, rounded to float; u = 1 - w in float.
  evaluate_keyshapes(current, cached, keys, 10.0 + 10.0 / 3.0);
  const float w = static_cast<float>(1.0 / 3.0);
  const float u = 1.0f - w;
  EXPECT_EQ(current.curves[0].points[0].x, 0.0f * u + 100.0f * w);
  EXPECT_EQ(current.curves[0].points[0].out_dy, 5.0f * u + 105.0f * w);
}

TEST_F(TwoKeys, SameFrameIsSkippedUntilTheCacheIsForgotten) {
  evaluate_keyshapes(current, cached, keys, 15.0);
  set_keyshape(keys, 20.0, one_point_at(300.0f, 0, 0));
  evaluate_keyshapes(current, cached, keys, 15.0);
  EXPECT_FLOAT_EQ(current.curves[0].points[0].x, 50.0f);

  cached = kNoCachedFrame;
  evaluate_keyshapes(current, cached, keys, 15.0);
  EXPECT_FLOAT_EQ(current.curves[0].points[0].x, 150.0f);
}

TEST_F(TwoKeys, NaNFrameIsNeverCachedAndChangesNothing) {
  const StrokeSet before = current;
  evaluate_keyshapes(current, cached, keys, kNaN);
  EXPECT_TRUE(std::isnan(cached));
  EXPECT_TRUE(same_curves(current, before));
  // A NaN cache is unequal to every frame, including the next NaN.
  evaluate_keyshapes(current, cached, keys, 15.0);
  EXPECT_FLOAT_EQ(current.curves[0].points[0].x, 50.0f);
  cached = kNaN;
  current.curves[0].points[0].x = -1.0f;
  evaluate_keyshapes(current, cached, keys, kNaN);
  EXPECT_EQ(current.curves[0].points[0].x, -1.0f);
}

TEST(EvaluateKeyshapes, EmptyTableLeavesCurrentCurvesButCachesTheFrame) {
  StrokeSet current = tagged_set(0.0f, 2, 2);
  const StrokeSet before = current;
  double cached = kNoCachedFrame;
  evaluate_keyshapes(current, cached, KeyshapeTable(), 3.0);
  EXPECT_EQ(cached, 3.0);
  EXPECT_TRUE(same_curves(current, before));
}

// Keyshapes of other shapes (from script text or paste): the blend covers the
// indices all three sets have and leaves the rest of the current curves.
TEST(EvaluateKeyshapes, BlendNeverReadsPastAKeyWithFewerCurvesOrPoints) {
  KeyshapeTable keys;
  set_keyshape(keys, 10.0, tagged_set(0.0f, 1, 1));     // one curve, one point
  set_keyshape(keys, 20.0, tagged_set(1000.0f, 2, 3));  // two curves, three points
  StrokeSet current = tagged_set(5000.0f, 3, 2);        // three curves, two points
  const StrokeSet before = current;
  double cached = kNoCachedFrame;
  evaluate_keyshapes(current, cached, keys, 15.0);

  ASSERT_EQ(current.curves.size(), 3u);
  const ControlPoint& blended = current.curves[0].points[0];
  EXPECT_FLOAT_EQ(blended.x, 500.0f);       // (0 + 1000) / 2
  EXPECT_FLOAT_EQ(blended.out_dy, 505.0f);  // (5 + 1005) / 2
  EXPECT_EQ(blended.flags, before.curves[0].points[0].flags);
  EXPECT_TRUE(testing::same_point(current.curves[0].points[1], before.curves[0].points[1]));
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(current.curves[i].points.size(), 2u);
    for (size_t j = 0; j < 2; ++j) {
      EXPECT_TRUE(testing::same_point(current.curves[i].points[j], before.curves[i].points[j]))
          << "curve " << i << " point " << j;
    }
  }
}

TEST(EvaluateKeyshapes, KeyWithNoCurvesIsCopiedAtItsFrameAndBlendsNothing) {
  KeyshapeTable keys;
  set_keyshape(keys, 10.0, StrokeSet());
  set_keyshape(keys, 20.0, tagged_set(1000.0f, 1, 1));
  StrokeSet current = tagged_set(0.0f, 1, 1);
  double cached = kNoCachedFrame;
  evaluate_keyshapes(current, cached, keys, 15.0);
  EXPECT_EQ(current.curves[0].points[0].x, 0.0f);
  evaluate_keyshapes(current, cached, keys, 10.0);
  EXPECT_TRUE(current.curves.empty());
}

TEST(SetKeyshape, CopiesTheSourceAndReplacesAnExactKey) {
  KeyshapeTable keys;
  StrokeSet source = tagged_set(0.0f, 2, 2);
  source.colour = kSourceColour;
  set_keyshape(keys, 10.0, source);
  set_keyshape(keys, 10.0000001, tagged_set(500.0f, 1, 1));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_TRUE(same_curves(*keys.at(10.0), source));
  EXPECT_EQ(keys.at(10.0)->colour, kDefaultColour);

  // The table keeps its own copy.
  source.curves[0].points[0].x = -1.0f;
  EXPECT_EQ(keys.at(10.0)->curves[0].points[0].x, 0.0f);

  const StrokeSet* kept = keys.at(10.0).get();
  set_keyshape(keys, 10.0, tagged_set(900.0f, 1, 3));
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys.at(10.0).get(), kept);
  EXPECT_TRUE(same_curves(*keys.at(10.0), tagged_set(900.0f, 1, 3)));
}

TEST(SetKeyshape, NegativeZeroIsTheSameKeyAsZero) {
  KeyshapeTable keys;
  set_keyshape(keys, 0.0, tagged_set(0.0f, 1, 1));
  set_keyshape(keys, -0.0, tagged_set(100.0f, 1, 1));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys.begin()->second->curves[0].points[0].x, 100.0f);
}

TEST(SetKeyshape, FramesThatAreNotFiniteAreIgnored) {
  KeyshapeTable keys;
  set_keyshape(keys, 1.0, tagged_set(0.0f, 1, 1));
  for (const double t :
       {kNaN, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    set_keyshape(keys, t, tagged_set(100.0f, 1, 1));
  }
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys.at(1.0)->curves[0].points[0].x, 0.0f);
}

TEST(RemoveKeyshape, RemovesOnlyAnExactKey) {
  KeyshapeTable keys;
  set_keyshape(keys, 1.0, tagged_set(0.0f, 1, 1));
  set_keyshape(keys, 2.0, tagged_set(100.0f, 1, 1));
  remove_keyshape(keys, 1.5);
  remove_keyshape(keys, kNaN);  // would erase every key under `<`
  EXPECT_EQ(keys.size(), 2u);
  remove_keyshape(keys, 1.0);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys.begin()->first, 2.0);
  remove_keyshape(keys, 2.0);
  remove_keyshape(keys, 2.0);
  EXPECT_TRUE(keys.empty());
}

}  // namespace
}  // namespace Zarn::Morvane
