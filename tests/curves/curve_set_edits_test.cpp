// SPDX-License-Identifier: Apache-2.0
// Whole-set edits of a curve knob pair: the border pin, clearing, appending
// pairs, and the keys an edit leaves holding the old curves.
#include "curves/curve_set_edits.h"

#include <gtest/gtest.h>

#include "curve_builders.h"
#include "curves/keyshapes.h"

namespace Zarn::Morvane {
namespace {

using testing::same_curves;
using testing::tagged_set;

// Two knobs: the source with 2 curves of 3 points and keys at 1 and 24, the
// destination with 2 curves and a key at 1.
struct KnobPair : ::testing::Test {
  void SetUp() override {
    src = tagged_set(0, 2, 3);
    dst = tagged_set(5000, 2, 3);
    set_keyshape(src_keys, 1, tagged_set(1000, 2, 3));
    set_keyshape(src_keys, 24, tagged_set(2000, 2, 3));
    set_keyshape(dst_keys, 1, tagged_set(6000, 2, 3));
  }
  KnobCurves source() { return {src, src_keys}; }
  KnobCurves destination() { return {dst, dst_keys}; }
  // Every set of both knobs.
  std::vector<const StrokeSet*> all_sets() const {
    std::vector<const StrokeSet*> sets{&src, &dst};
    for (const auto* keys : {&src_keys, &dst_keys})
      for (const auto& [frame, set] : *keys) sets.push_back(set.get());
    return sets;
  }
  StrokeSet src, dst;
  KeyshapeTable src_keys, dst_keys;
};

TEST(BorderCurve, IsTheClosedFrameEdgeWithoutTangents) {
  const Stroke border = border_curve(1920, 1080);
  EXPECT_TRUE(border.closed());
  ASSERT_EQ(border.points.size(), 4u);
  const float corners[4][2] = {{0, 0}, {1920, 0}, {1920, 1080}, {0, 1080}};
  for (size_t j = 0; j < 4; ++j) {
    EXPECT_EQ(border.points[j].x, corners[j][0]);
    EXPECT_EQ(border.points[j].y, corners[j][1]);
    EXPECT_EQ(border.points[j].in_dx, 0);
    EXPECT_EQ(border.points[j].out_dy, 0);
  }
}

TEST(BorderCurve, IsFoundOnlyAtItsOwnFrame) {
  StrokeSet set = tagged_set(0, 2, 3);
  EXPECT_FALSE(has_border_curve(set, 300, 200));
  set.curves.push_back(border_curve(300, 200));
  EXPECT_TRUE(has_border_curve(set, 300, 200));
  EXPECT_FALSE(has_border_curve(set, 301, 200));
  set.curves.back().flags = 0;  // open: not a border
  EXPECT_FALSE(has_border_curve(set, 300, 200));
  set.curves.back().flags = kStrokeClosed;
  set.curves.back().points[2].out_dx = 3;  // a tangent bends the edge
  EXPECT_FALSE(has_border_curve(set, 300, 200));
}

TEST_F(KnobPair, PinBorderAddsItEverywhereAtOneIndexOnce) {
  EXPECT_TRUE(pin_border(source(), destination(), 640, 480));
  for (const StrokeSet* set : all_sets()) {
    ASSERT_EQ(set->curves.size(), 3u);
    EXPECT_TRUE(has_border_curve(*set, 640, 480));
    EXPECT_EQ(set->curves[2].points.size(), 4u);
  }
  EXPECT_EQ(src.curves[0].points[0].x, 0);  // the curves before it stay
  EXPECT_EQ(src_keys.at(24)->curves[1].points[0].x, 2100);
  EXPECT_FALSE(pin_border(source(), destination(), 640, 480));
  EXPECT_EQ(src.curves.size(), 3u);
}

TEST_F(KnobPair, PinBorderPadsSetsOfDifferentCountsSoTheBorderPairs) {
  resize_curves(dst, 1);  // the destination lost a curve; its key keeps two
  EXPECT_TRUE(pin_border(source(), destination(), 640, 480));
  ASSERT_EQ(src.curves.size(), 3u);
  ASSERT_EQ(dst.curves.size(), 3u);
  EXPECT_TRUE(dst.curves[1].points.empty());  // padding, left out by the warp
  for (const StrokeSet* set : all_sets()) {
    ASSERT_EQ(set->curves.size(), 3u);
    EXPECT_TRUE(has_border_curve(*set, 640, 480));
  }
}

TEST_F(KnobPair, ClearAllCurvesEmptiesBothKnobsAndTheirKeys) {
  src.colour = kSourceColour;
  clear_all_curves(source(), destination());
  EXPECT_TRUE(src.curves.empty());
  EXPECT_TRUE(dst.curves.empty());
  EXPECT_TRUE(src_keys.empty());
  EXPECT_TRUE(dst_keys.empty());
  EXPECT_EQ(src.colour, kSourceColour);
}

TEST_F(KnobPair, AppendedPairsLandAfterTheCurvesOfEverySet) {
  const StrokeSet from = tagged_set(7000, 2, 2), to = tagged_set(8000, 2, 2);
  EXPECT_EQ(append_curve_pairs(source(), destination(), from, to), 2u);
  for (const auto* set : {&src, src_keys.at(1).get(), src_keys.at(24).get()}) {
    ASSERT_EQ(set->curves.size(), 4u);
    EXPECT_EQ(set->curves[3].points[1].x, 7110);
  }
  for (const auto* set : {&dst, dst_keys.at(1).get()}) {
    ASSERT_EQ(set->curves.size(), 4u);
    EXPECT_EQ(set->curves[2].points[0].x, 8000);
  }
  EXPECT_EQ(src_keys.at(24)->curves[0].points[0].x, 2000);
}

TEST_F(KnobPair, AppendedPairsLineUpWhenAKeyHoldsMoreCurves) {
  set_keyshape(dst_keys, 12, tagged_set(9000, 3, 3));  // a key of another shape, from text
  append_curve_pairs(source(), destination(), tagged_set(7000, 1, 2), tagged_set(8000, 1, 2));
  ASSERT_EQ(dst_keys.at(12)->curves.size(), 3u);
  EXPECT_EQ(dst_keys.at(12)->curves[2].points[0].x, 8000);
}

TEST(OldCurves, KeysThatStillHoldTheEditedCurveOrAnotherShape) {
  // A new curve 1 was added everywhere as it was drawn; then, at frame 1,
  // the user moved it. Key 24 still has it as drawn, key 12 was edited, key 30
  // lost a curve (pasted), and key 1 is the edited key itself.
  const StrokeSet before = tagged_set(0, 2, 3);
  StrokeSet after = before;
  after.curves[1].points[0].x += 40;
  KeyshapeTable keys;
  set_keyshape(keys, 1, after);
  set_keyshape(keys, 24, before);
  StrokeSet edited = before;
  edited.curves[1].points[2].y -= 7;
  set_keyshape(keys, 12, edited);
  set_keyshape(keys, 30, tagged_set(0, 1, 3));
  EXPECT_EQ(keys_holding_old_curves(keys, 1, before, after), (std::vector<double>{24, 30}));
  // An edit of curve 0, which no other key holds as it was: only the shape differs.
  StrokeSet moved0 = after;
  moved0.curves[0].points[1].y += 3;
  keys.at(24)->curves[0].points[1].y += 1;
  keys.at(12)->curves[0].points[1].y += 2;
  EXPECT_EQ(keys_holding_old_curves(keys, 1, after, moved0), (std::vector<double>{30}));
}

TEST(OldCurves, MessageNamesTheKeys) {
  EXPECT_EQ(old_curves_message({}), "");
  EXPECT_EQ(old_curves_message({24}),
            "the key at 24 still holds the old curves: clear it or set it");
  EXPECT_EQ(old_curves_message({12, 24.5}),
            "keys at 12, 24.5 still hold the old curves: clear them or set them");
}

}  // namespace
}  // namespace Zarn::Morvane
