// SPDX-License-Identifier: Apache-2.0
// Point and tangent editing through the host's viewer: tangent drags by
// modifier, point drags, a point added to the start of a one-point curve,
// insertion on the closing segment, a new curve, each structural edit in
// both knobs and every keyshape.
#include <cmath>

#include "Zy/Host/HostKnobs.h"
#include "tests/curves/curve_builders.h"
#include "viewer_fixture.h"

namespace morvane_viewer_test {
namespace {

using Zy::Image::ALT_LEFT;
using Zy::Image::CTRL;
using Zy::Image::SHIFT;

constexpr int kCreate = CTRL | ALT_LEFT;

// Curve 0 is open with three points; the middle one has an incoming
// tangent of length 30 and an outgoing one of length 40, both along x.
class EditTest : public CurveViewer {
 protected:
  void SetUp() override {
    CurveViewer::SetUp();
    src().current_curves.curves =
        curves({{point(40, 100), point(100, 100, -30, 0, 40, 0), point(220, 100)}}).curves;
    dst().current_curves.curves =
        curves({{point(41, 101), point(101, 101, -30, 0, 40, 0), point(221, 101)}}).curves;
  }
  // Keys at frames 1 (the shown frame, equal to the current curves) and 10
  // (moved by 5) in both knobs.
  void add_keys() {
    for (Grid_Knob* k : {&src(), &dst()}) {
      Zarn::Morvane::set_keyshape(k->keyshapes, 1.0, k->current_curves);
      StrokeSet later = k->current_curves;
      for (auto& curve : later.curves)
        for (auto& p : curve.points) p.x += 5;
      Zarn::Morvane::set_keyshape(k->keyshapes, 10.0, later);
    }
  }
  const ControlPoint& middle() const { return src_point(0, 1); }
};

// The outgoing end dragged from (140, 100) to (100, 150): the outgoing
// tangent becomes (0, 50); the incoming one turns to stay opposite at its
// own length, becomes its exact negative with Shift, or stays with Ctrl.
TEST_F(EditTest, TangentDragTurnsMirrorsOrLeavesTheOppositeTangent) {
  struct Case {
    int state;
    float in_dx, in_dy;
  };
  for (const Case& c : {Case{0, 0, -30}, Case{SHIFT, 0, -50}, Case{CTRL, -30, 0}}) {
    SCOPED_TRACE("state " + std::to_string(c.state));
    SetUp();
    select(0, 1);
    press_drag(140, 100, 100, 150, c.state);
    EXPECT_EQ(middle().out_dx, 0.0f);
    EXPECT_EQ(middle().out_dy, 50.0f);
    EXPECT_NEAR(middle().in_dx, c.in_dx, 1e-5f);
    EXPECT_NEAR(middle().in_dy, c.in_dy, 1e-5f);
    EXPECT_EQ(middle().x, 100.0f) << "the point stays";
  }
  // The incoming end, with no modifier: the outgoing tangent keeps its 40.
  SetUp();
  select(0, 1);
  press_drag(70, 100, 70, 60);
  EXPECT_EQ(middle().in_dx, -30.0f);
  EXPECT_EQ(middle().in_dy, -40.0f);
  EXPECT_NEAR(middle().out_dx, 24.0f, 1e-4f);
  EXPECT_NEAR(middle().out_dy, 32.0f, 1e-4f);
}

TEST_F(EditTest, PointDragMovesThePointWithItsTangentEnds) {
  press_drag(100, 100, 120, 90);
  EXPECT_EQ(middle().x, 120.0f);
  EXPECT_EQ(middle().y, 90.0f);
  EXPECT_EQ(middle().in_dx, -30.0f);
  EXPECT_EQ(middle().out_dx, 40.0f);
  EXPECT_EQ(middle().in_dy, 0.0f);
  EXPECT_EQ(src_point(0, 0).x, 40.0f);
  EXPECT_EQ(dst().current_curves.curves[0].points[1].x, 101.0f) << "the partner is not moved";
  ASSERT_EQ(src().keyshapes.size(), 1u) << "autokey: a key at the shown frame";
  EXPECT_EQ(src().keyshapes.begin()->first, 1.0);
  EXPECT_TRUE(dst().keyshapes.empty());
}

// Ctrl+Alt+click away from every handle with the one-point curve 2
// selected: the new point becomes point 0, and the four tangents of the two
// points are +-(p1 - p0) / 3. The partner gets the same.
TEST_F(EditTest, APointAddedToAOnePointCurveGivesAStraightTwoPointCurve) {
  for (Grid_Knob* k : {&src(), &dst()})
    k->current_curves.curves.push_back(curves({{point(100, 40)}}).curves[0]);
  click(100, 40);  // selects the point
  click(160, 70, kCreate);
  for (Grid_Knob* k : {&src(), &dst()}) {
    SCOPED_TRACE(k->name());
    const auto& points = k->current_curves.curves.at(1).points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].x, 160.0f);
    EXPECT_EQ(points[0].y, 70.0f);
    EXPECT_EQ(points[1].x, 100.0f);
    for (const ControlPoint& p : points) {
      EXPECT_NEAR(p.out_dx, -20.0f, 1e-4f);
      EXPECT_NEAR(p.out_dy, -10.0f, 1e-4f);
      EXPECT_NEAR(p.in_dx, 20.0f, 1e-4f);
      EXPECT_NEAR(p.in_dy, 10.0f, 1e-4f);
    }
    // Autokey sets the key at the frame shown, not at a forgotten frame.
    ASSERT_EQ(k->keyshapes.size(), 1u);
    EXPECT_EQ(k->keyshapes.begin()->first, 1.0);
  }
  EXPECT_EQ(src().current_curves.curves[0].points.size(), 3u) << "other curves keep theirs";
}

// Ctrl+Alt+click on the closing segment of a closed curve puts the new
// point after the last one, on the segment, in both knobs and every key.
TEST_F(EditTest, InsertionOnTheClosingSegmentComesAfterTheLastPoint) {
  for (Grid_Knob* k : {&src(), &dst()}) {
    k->current_curves.curves =
        curves({{point(50, 50), point(150, 50), point(150, 150)}}, {0}).curves;
  }
  add_keys();
  click(100, 100, kCreate);
  for (Grid_Knob* k : {&src(), &dst()}) {
    SCOPED_TRACE(k->name());
    std::vector<const StrokeSet*> sets = {&k->current_curves};
    for (const auto& key : k->keyshapes) sets.push_back(key.second.get());
    for (const StrokeSet* set : sets) {
      const auto& points = set->curves.at(0).points;
      ASSERT_EQ(points.size(), 4u);
      const float shift = points[0].x - 50.0f;  // 5 in the key at frame 10
      EXPECT_NEAR(points[3].x, 100.0f + shift, 0.01f);
      EXPECT_NEAR(points[3].y, 100.0f, 0.01f);
      EXPECT_EQ(points[2].x, 150.0f + shift);
      EXPECT_EQ(points[2].y, 150.0f);
      EXPECT_EQ(points[0].y, 50.0f);
    }
  }
}

// Ctrl+Alt+click with nothing selected gives both knobs, and every key of
// each, a new curve with one point at the pointer; the rest of the press
// drags it.
TEST_F(EditTest, ANewCurveInBothKnobsAndEveryKeyshape) {
  add_keys();
  press(200, 150, kCreate);
  drag(210, 160);
  release(210, 160);
  for (Grid_Knob* k : {&src(), &dst()}) {
    SCOPED_TRACE(k->name());
    ASSERT_EQ(k->current_curves.curves.size(), 2u);
    const auto& fresh = k->current_curves.curves[1];
    ASSERT_EQ(fresh.points.size(), 1u);
    EXPECT_FALSE(fresh.closed());
    ASSERT_EQ(k->keyshapes.size(), 2u);
    const auto& later = k->keyshapes.at(10.0)->curves;
    ASSERT_EQ(later.size(), 2u);
    ASSERT_EQ(later[1].points.size(), 1u);
    EXPECT_TRUE(Zarn::Morvane::testing::same_point(later[1].points[0],
                                                   ControlPoint{200, 150, -50, 0, 50, 0, 0}));
  }
  EXPECT_EQ(src().current_curves.curves[1].points[0].x, 210.0f) << "dragged by the hand-over";
  EXPECT_EQ(src().current_curves.curves[1].points[0].y, 160.0f);
}

// One undo step restores both knobs, and every key of each, after a
// structural edit: the edit opens steps on both knobs, which the viewer
// groups into the one action of the press.
TEST_F(EditTest, OneUndoRestoresBothKnobsAfterAStructuralEdit) {
  add_keys();
  const std::string src_before = Zy::Host::knob_script_text(src());
  const std::string dst_before = Zy::Host::knob_script_text(dst());
  click(200, 150, kCreate);
  ASSERT_EQ(dst().current_curves.curves.size(), 2u);
  EXPECT_TRUE(node->undo_stack().undo());
  EXPECT_EQ(Zy::Host::knob_script_text(src()), src_before);
  EXPECT_EQ(Zy::Host::knob_script_text(dst()), dst_before);
}

}  // namespace
}  // namespace morvane_viewer_test
