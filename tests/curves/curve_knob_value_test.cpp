// SPDX-License-Identifier: Apache-2.0
// A curve knob's value through its text: saved as a script holds it, or
// exactly for a knob to take in memory; read back, refused when it is no
// value of the knob; and its curves at a frame.
#include <gtest/gtest.h>

#include "Zy/Image/Error.h"
#include "curve_builders.h"
#include "curves/curve_knob_value.h"
#include "curves/keyshapes.h"

namespace Zarn::Morvane {
namespace {

using testing::same_curves;
using testing::tagged_set;

// Positions a third of a pixel off the grid, which six digits cannot hold,
// with keyshapes at frames 1 and 11, the later one 12 pixels to the right.
CurveKnobValue value_in_thirds() {
  CurveKnobValue value;
  value.current = tagged_set(1.0f / 3, 2, 3);
  value.mask_mode = 1;
  set_keyshape(value.keys, 1, value.current);
  StrokeSet later = value.current;
  for (Stroke& curve : later.curves)
    for (ControlPoint& p : curve.points) p.x += 12.0f;
  set_keyshape(value.keys, 11, later);
  return value;
}

TEST(CurveKnobValue, ExactTextKeepsEveryFloatAndSavedTextSixDigits) {
  const CurveKnobValue value = value_in_thirds();
  const CurveKnobValue exact =
      read_curve_knob_value(curve_knob_text(value, CurveNumbers::Exact), "M.srcgrid");
  EXPECT_TRUE(same_curves(exact.current, value.current));
  ASSERT_EQ(exact.keys.size(), 2u);
  EXPECT_TRUE(same_curves(*exact.keys.at(11), *value.keys.at(11)));
  EXPECT_EQ(exact.mask_mode, 1);

  const CurveKnobValue saved = read_curve_knob_value(curve_knob_text(value), "M.srcgrid");
  const float x = value.current.curves[1].points[2].x;
  EXPECT_NE(saved.current.curves[1].points[2].x, x);
  EXPECT_NEAR(saved.current.curves[1].points[2].x, x, 1e-3);
  // What the saved text rounded, it keeps.
  EXPECT_EQ(curve_knob_text(saved), curve_knob_text(value));
}

TEST(CurveKnobValue, TextThatIsNoValueIsRefusedNamingTheKnob) {
  for (const char* text : {"", "3 1 1 0", "2 5 1 0 { 1 1 0 0 { 1 99999999 0 0 } }"}) {
    SCOPED_TRACE(text);
    try {
      read_curve_knob_value(text, "M.srcgrid");
      ADD_FAILURE() << "read";
    } catch (const Zy::Image::Error& e) {
      EXPECT_STREQ(e.what(), "The curve knob M.srcgrid holds a value its reader does not take.");
    }
  }
}

TEST(CurveKnobValue, CurvesAtAFrameAreTheKeyshapesBlendedThere) {
  const CurveKnobValue value = value_in_thirds();
  const float x = value.current.curves[1].points[2].x;
  EXPECT_EQ(curves_at(value, std::nullopt).curves[1].points[2].x, x);
  EXPECT_FLOAT_EQ(curves_at(value, 6).curves[1].points[2].x, x + 6.0f);
  EXPECT_FLOAT_EQ(curves_at(value, 30).curves[1].points[2].x, x + 12.0f);
}

}  // namespace
}  // namespace Zarn::Morvane
