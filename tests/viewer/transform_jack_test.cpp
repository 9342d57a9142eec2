// SPDX-License-Identifier: Apache-2.0
// The transform jack through the host's viewer: when it shows, rotation
// snapping and unwrapping, the uniform and axis scales with their refusals
// and mirroring, skew clamping and snapping, the Ctrl rotation of the axes,
// the Ctrl pivot move, sizes by the square root of the zoom, and a new
// snapshot after a structural edit that keeps the selection count.
#include <cmath>
#include <functional>
#include <utility>

#include "tests/curves/curve_builders.h"
#include "viewer_fixture.h"

namespace morvane_viewer_test {
namespace {

using namespace Zarn::Morvane;
using Zy::Image::ALT_LEFT;
using Zy::Image::CTRL;
using Zy::Image::SHIFT;
using Zy::Image::Vector2;

constexpr double kPi = 3.14159265358979323846;

// A pointer position at `degrees` and `radius` around (cx, cy).
Vector2 polar(double degrees, double radius, float cx = 100, float cy = 100) {
  const double r = degrees * kPi / 180.0;
  return {static_cast<float>(cx + radius * std::cos(r)),
          static_cast<float>(cy + radius * std::sin(r))};
}

// Two selected one-point curves whose box is centred on (100, 100), and an
// unselected one. At zoom 1 the jack's rotation line runs from (100, 100)
// to (190, 100), its skew line from (100, 50) to (100, 150), its circle has
// radius 30 and its axis handles sit where the circle meets its axes.
class JackTest : public CurveViewer {
 protected:
  void SetUp() override {
    CurveViewer::SetUp();
    src().current_curves.curves =
        curves({{point(60, 40, -10, 0, 10, 0)}, {point(140, 160, 0, -5, 0, 5)}, {point(250, 30)}})
            .curves;
    select(0, 0);
    select(1, 0);
  }
  const ControlPoint& a() const { return src_point(0, 0); }
  const ControlPoint& b() const { return src_point(1, 0); }
  bool registered(Zy::Image::HandleCallback callback) {
    for (const Registration& r : registrations())
      if (std::get<1>(r) == callback) return true;
    return false;
  }
  // Where the jack's centre handle is, as it is drawn now.
  Vector2 jack_centre() {
    for (const Handle& h : viewer.registered_handles().handles())
      if (h.knob == &src() && h.callback == jack_translate_callback)
        return viewer.to_image(h.position);
    ADD_FAILURE() << "no jack";
    return {};
  }
  // Press at `from`, drag through `to` (all with `state`) and release.
  void gesture(Vector2 from, std::vector<Vector2> to, int state = 0) {
    press(from.x, from.y, state);
    for (const Vector2& p : to) drag(p.x, p.y, state);
    release(to.back().x, to.back().y, state);
  }
};

TEST_F(JackTest, ShowsForTwoOrMoreSelectedPointsOnly) {
  EXPECT_TRUE(registered(jack_translate_callback));
  for (auto callback : {jack_rotate_callback, jack_skew_callback, jack_scale_callback,
                        jack_scale_x_callback, jack_scale_y_callback})
    EXPECT_TRUE(registered(callback));
  viewer.clear_selection();
  select(0, 0);
  EXPECT_FALSE(registered(jack_translate_callback)) << "one point selected";
  EXPECT_FALSE(registered(jack_rotate_callback));
  latch_modifiers(CTRL | ALT_LEFT);
  EXPECT_TRUE(registered(append_point_callback)) << "the count of 1 still chooses the append";
}

// The rotation line dragged to one angle, by modifier: within 5 degrees of 0,
// +-90 and 180 it lands there exactly unless a modifier is held.
TEST_F(JackTest, RotationSnapsOnlyWithoutModifiers) {
  struct Case {
    double pointer;
    int state;
    float angle;
    bool exact;
  };
  for (const Case& c : {Case{3, 0, 0, true}, Case{88, 0, 90, true}, Case{-87, 0, -90, true},
                        Case{177, 0, 180, true}, Case{-178, 0, 180, true}, Case{30, 0, 30, false},
                        Case{3, SHIFT, 3, false}, Case{88, ALT_LEFT, 88, false}}) {
    SCOPED_TRACE("pointer at " + std::to_string(c.pointer) + " degrees, state " +
                 std::to_string(c.state));
    SetUp();
    gesture({180, 100}, {polar(c.pointer, 80)}, c.state);
    if (c.exact) {
      EXPECT_EQ(src().jack_angle, c.angle);
    } else {
      EXPECT_NEAR(src().jack_angle, c.angle, 1e-3f);
    }
    // Point a turns about the centre: (-40, -60) from it.
    const Vector2 expected =
        polar(std::atan2(-60.0, -40.0) * 180.0 / kPi + c.angle, std::hypot(40.0, 60.0));
    EXPECT_NEAR(a().x, expected.x, 2e-3f);
    EXPECT_NEAR(a().y, expected.y, 2e-3f);
    EXPECT_EQ(src_point(2, 0).x, 250.0f) << "unselected points stay";
  }
}

TEST_F(JackTest, RotationFollowsThePointerThroughSeveralTurns) {
  press(180, 100, ALT_LEFT);
  for (int k = 1; k <= 50; ++k) {
    const Vector2 p = polar(15.0 * k, 80);
    drag(p.x, p.y, ALT_LEFT);
    ASSERT_NEAR(src().jack_angle, 15.0f * static_cast<float>(k), 1e-2f) << "step " << k;
  }
  release(100, 180, ALT_LEFT);
}

// The circle pressed at 135 degrees and dragged to a radius: a scale within
// 10% of 1 snaps to 1 without modifiers, and a pointer at the centre (a
// scale of 0) changes nothing.
TEST_F(JackTest, UniformScaleSnapsToOneAndRefusesZero) {
  struct Case {
    std::vector<double> radii;
    int state;
    float scale;
  };
  for (const Case& c : {Case{{28.5}, 0, 1.0f}, Case{{28.5}, SHIFT, 0.95f}, Case{{60.0}, 0, 2.0f},
                        Case{{60.0, 0.0}, 0, 2.0f}}) {
    SetUp();
    std::vector<Vector2> path;
    for (double r : c.radii) path.push_back(polar(135, r));
    gesture(polar(135, 30), path, c.state);
    EXPECT_EQ(src().jack_scale.x, c.scale) << "radius " << c.radii.back();
    EXPECT_EQ(src().jack_scale.y, c.scale);
    EXPECT_NEAR(a().x, 100.0f - 40.0f * c.scale, 1e-3f);
    EXPECT_NEAR(a().out_dx, 10.0f * c.scale, 1e-4f) << "tangents scale with the shape";
  }
}

// The skew line pressed above the centre and dragged to (dx, dy) from it.
TEST_F(JackTest, SkewIsClampedSnapsNearZeroAndIgnoresTheXAxis) {
  struct Case {
    std::vector<Vector2> offsets;
    int state;
    float skew;
  };
  for (const Case& c : {Case{{{5, 20}}, 0, 0.25f}, Case{{{1, 20}}, 0, 0.0f},
                        Case{{{1, 20}}, SHIFT, 0.05f}, Case{{{100, 10}}, 0, 4.0f},
                        Case{{{-100, 10}}, 0, -4.0f}, Case{{{5, 20}, {30, 0}}, 0, 0.25f}}) {
    SetUp();
    std::vector<Vector2> path;
    for (const Vector2& d : c.offsets) path.push_back(Vector2(100 + d.x, 100 + d.y));
    gesture({100, 120}, path, c.state);
    EXPECT_FLOAT_EQ(src().jack_skew, c.skew);
    EXPECT_NEAR(a().x, 60.0f + c.skew * -60.0f, 1e-3f) << "x + k y about the centre";
  }
}

// An axis handle dragged onto the centre flattens the shape along that axis,
// and past it mirrors the shape.
TEST_F(JackTest, AxisScaleReachesZeroAndMirrors) {
  gesture({130, 100}, {{100, 100}});
  EXPECT_EQ(src().jack_scale.x, 0.0f);
  EXPECT_FLOAT_EQ(a().x, 100.0f);
  EXPECT_FLOAT_EQ(b().x, 100.0f);
  EXPECT_EQ(a().y, 40.0f);
  SetUp();
  gesture({100, 70}, {{100, 115}});  // the negative y handle, past the centre
  EXPECT_EQ(src().jack_scale.y, -0.5f);
  EXPECT_FLOAT_EQ(a().y, 130.0f);
  EXPECT_FLOAT_EQ(a().out_dy, 0.0f);
  EXPECT_FLOAT_EQ(b().out_dy, -2.5f);
}

TEST_F(JackTest, CtrlRotationTurnsOnlyTheAxesOfAUniformJack) {
  const ControlPoint before = a();
  gesture({180, 100}, {polar(30, 80)}, CTRL);
  EXPECT_NEAR(src().jack_axis_angle, 30.0f, 1e-3f);
  EXPECT_EQ(src().jack_angle, 0.0f);
  EXPECT_TRUE(Zarn::Morvane::testing::same_point(a(), before));
}

TEST_F(JackTest, CtrlDragOfTheCentreMovesThePivotAndLeavesThePoints) {
  gesture({100, 100}, {{150, 100}}, CTRL);
  EXPECT_EQ(src().jack_center, Vector2(150, 100));
  EXPECT_EQ(a().x, 60.0f);
  EXPECT_EQ(b().y, 160.0f);
  // The rotation line now starts at the new pivot; a quarter turn about it.
  gesture({230, 100}, {{150, 180}});
  EXPECT_EQ(src().jack_angle, 90.0f);
  EXPECT_NEAR(a().x, 210.0f, 2e-3f);
  EXPECT_NEAR(a().y, 10.0f, 2e-3f);
}

// The rotation line is 90 / sqrt(zoom) image pixels long: 90 sqrt(zoom) on
// screen. The skew line and a pair of axis handles are left out when they
// would be 3 viewer pixels or shorter.
TEST_F(JackTest, SizesFollowTheSquareRootOfTheZoom) {
  auto rotate_length = [&] {
    for (const Handle& h : viewer.registered_handles().handles())
      if (h.callback == jack_rotate_callback && h.segments.size() == 2)
        return std::hypot(h.segments[1].x - h.segments[0].x, h.segments[1].y - h.segments[0].y);
    return -1.0f;
  };
  EXPECT_NEAR(rotate_length(), 90.0f, 1e-3f);
  viewer.set_view(4.0f, Vector2(-200, -200));
  EXPECT_NEAR(rotate_length(), 180.0f, 1e-3f);
  viewer.set_view(1.0f, Vector2(0, 0));
  gesture({100, 130}, {{100, 101.5f}});  // scale y 0.05
  ASSERT_FLOAT_EQ(src().jack_scale.y, 0.05f);
  EXPECT_FALSE(registered(jack_skew_callback)) << "2.5 pixels";
  EXPECT_FALSE(registered(jack_scale_y_callback)) << "1.5 pixels";
  EXPECT_TRUE(registered(jack_scale_x_callback));
  viewer.set_view(4.0f, Vector2(-200, -200));
  EXPECT_TRUE(registered(jack_skew_callback)) << "5 pixels at zoom 4";
}

// Deleting an unselected point before a selected one keeps the count of
// selected points but shifts the points under their indices; the jack takes
// a new snapshot, so a move starts from the points where they now are.
TEST_F(JackTest, AStructuralEditUnderTheSameCountTakesANewSnapshot) {
  src().current_curves.curves =
      curves({{point(20, 20), point(60, 40), point(100, 60)}, {point(140, 160)}}).curves;
  viewer.clear_selection();
  select(0, 1);
  select(1, 0);
  registrations();  // the jack appears around (60, 40) and (140, 160)
  menu_answer = 1;  // "delete point"
  click(20, 20, 0, 3);
  ASSERT_EQ(src().current_curves.curves[0].points.size(), 2u);
  // Selected now: point 1 of curve 0, at (100, 60), and (140, 160).
  gesture({120, 110}, {{130, 110}});
  EXPECT_EQ(src_point(0, 1).x, 110.0f);
  EXPECT_EQ(src_point(0, 1).y, 60.0f);
  EXPECT_EQ(src_point(0, 0).x, 60.0f) << "the unselected point stays";
  EXPECT_EQ(src_point(1, 0).x, 150.0f);
}

// An edit of the selected points made while the jack stands (a nudge, a
// tangent drag, text handed to a point, an undo of a jack drag, a point
// drag) is kept: the jack resets around the points where the edit left
// them (its centre handle shows there), and the next jack drag moves them
// from there. The jack of the old snapshot would stand where it was and
// put the points back.
TEST_F(JackTest, EditsMadeWhileTheJackStandsAreKept) {
  const struct {
    const char* what;
    std::function<void()> edit;
  } cases[] = {
      {"a nudge of the selection",
       [this] {
         viewer.hover(200, 120);  // over no handle
         viewer.key(Zy::Image::RightArrowKey, 0);
       }},
      {"a tangent drag",
       [this] {
         // Closed, the one-point curve shows its tangents.
         src().current_curves.curves[0].flags = kStrokeClosed;
         gesture({70, 40}, {{70, 45}, {70, 50}});
         ASSERT_EQ(a().out_dy, 10.0f);
       }},
      {"text handed to a selected point",
       [this] { ASSERT_TRUE(text(60, 40, ":zarn:values: 2 65 45")); }},
      {"an undo of a jack drag",
       [this] {
         gesture(jack_centre(), {jack_centre() + Vector2(20, 0)});
         ASSERT_EQ(a().x, 80.0f);
         ASSERT_TRUE(node->undo_stack().undo());
       }},
      {"a point drag, then the selection made again",
       [this] {
         gesture({60, 40}, {{63, 43}});  // selects the point alone
         click(140, 160, SHIFT);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    registrations();  // the jack stands around the two points
    c.edit();
    const ControlPoint edited_a = a(), edited_b = b();
    EXPECT_EQ(jack_centre().x, (edited_a.x + edited_b.x) / 2);
    EXPECT_EQ(jack_centre().y, (edited_a.y + edited_b.y) / 2);
    // Moved by 10 to the right: the edit stays, the snapshot has it.
    const Vector2 from = jack_centre();
    gesture(from, {from + Vector2(5, 0), from + Vector2(10, 0)});
    for (const auto& [now, edited] : {std::pair{a(), edited_a}, std::pair{b(), edited_b}}) {
      EXPECT_EQ(now.x, edited.x + 10);
      EXPECT_EQ(now.y, edited.y);
      EXPECT_EQ(now.in_dx, edited.in_dx);
      EXPECT_EQ(now.in_dy, edited.in_dy);
      EXPECT_EQ(now.out_dx, edited.out_dx);
      EXPECT_EQ(now.out_dy, edited.out_dy);
    }
  }
}

}  // namespace
}  // namespace morvane_viewer_test
