// SPDX-License-Identifier: Apache-2.0
// The curve knob's drawing in the host's viewer, read back from real OpenGL:
// segments in the knob colour over a black shadow, the mask curve, tangents
// of selected points only, labels at a fixed screen distance; the handles
// registered against the index tables; and picking points and segments at
// two zooms through the viewer's presses and drags.
#include <cmath>

#include "viewer_fixture.h"

namespace morvane_viewer_test {
namespace {

using Zarn::Morvane::append_point_callback;
using Zarn::Morvane::new_curve_callback;
using Zarn::Morvane::point_callback;
using Zarn::Morvane::point_handle;
using Zarn::Morvane::segment_callback;
using Zarn::Morvane::segment_handle;

// A straight horizontal curve from (x0, y) to (x1, y), tangents on it.
std::vector<ControlPoint> line(float x0, float x1, float y) {
  const float third = (x1 - x0) / 3.0f;
  return {point(x0, y, -third, 0, third, 0), point(x1, y, -third, 0, third, 0)};
}

using DrawingTest = CurveViewer;

TEST_F(DrawingTest, SegmentsInTheKnobColourOverABlackShadowOnePixelRightAndBelow) {
  src().current_curves.curves = curves({line(20.5f, 200.5f, 40.5f)}).curves;
  const Picture picture = draw();
  for (int x : {60, 110, 160}) {
    EXPECT_EQ(picture.at(x, 40), kSourceRgb) << "column " << x;
    EXPECT_EQ(picture.at(x + 1, 39), kBlack) << "the shadow at column " << x;
    EXPECT_EQ(picture.at(x, 42), kBackground);
    EXPECT_EQ(picture.at(x, 37), kBackground);
  }
}

// Curve 1 (index 0) by mask mode: an ordinary curve, the mask outline in its
// own colour, or not drawn; curve 2 is drawn in the knob colour throughout.
TEST_F(DrawingTest, FirstCurveByMaskMode) {
  struct Case {
    int mask_mode;
    Rgb first;
  };
  for (const Case& c : {Case{0, kSourceRgb}, Case{1, kMaskRgb}, Case{2, kBackground}}) {
    SCOPED_TRACE("mask mode " + std::to_string(c.mask_mode));
    src().mask_mode = c.mask_mode;
    src().current_curves.curves =
        curves({line(20.5f, 200.5f, 40.5f), line(20.5f, 200.5f, 120.5f)}).curves;
    const Picture picture = draw();
    EXPECT_EQ(picture.at(110, 40), c.first);
    EXPECT_EQ(picture.at(111, 39), c.mask_mode == 2 ? kBackground : kBlack);
    EXPECT_EQ(picture.at(110, 120), kSourceRgb);
    EXPECT_EQ(picture.at(20, 40), c.mask_mode == 2 ? kBackground : c.first) << "a point marker";
  }
}

// A vertical outgoing tangent of 40 and incoming of 30 on the middle point
// of an open curve: drawn (in white on top) only while the point is selected.
TEST_F(DrawingTest, TangentsOnlyForSelectedPoints) {
  src().current_curves.curves =
      curves({{point(40.5f, 60.5f), point(140.5f, 60.5f, 0, -30, 0, 40), point(240.5f, 60.5f)}})
          .curves;
  Picture picture = draw();
  EXPECT_EQ(picture.at(140, 85), kBackground);
  EXPECT_EQ(picture.at(140, 40), kBackground);
  select(0, 1);
  picture = draw();
  EXPECT_EQ(picture.at(140, 85), kWhite) << "the outgoing tangent";
  EXPECT_EQ(picture.at(140, 40), kWhite) << "the incoming tangent";
  EXPECT_EQ(picture.at(140, 110), kBackground) << "beyond the outgoing end's marker";
}

// An open curve shows no incoming tangent on its first point and no
// outgoing one on its last; a closed curve shows both on every point.
TEST_F(DrawingTest, TangentHandlesOfSelectedEndPointsOfOpenAndClosedCurves) {
  const std::vector<ControlPoint> points = {point(40, 60, -10, 0, 10, 0),
                                            point(140, 60, -10, 0, 10, 0)};
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    src().current_curves.curves =
        curves({points}, closed ? std::set<size_t>{0} : std::set<size_t>{}).curves;
    viewer.clear_selection();
    select(0, 0);
    select(0, 1);
    std::set<int> tangents;
    for (const Registration& r : registrations())
      if (std::get<0>(r) == Zy::Image::Knob::POSITION && std::get<1>(r) == point_callback)
        tangents.insert(std::get<2>(r));
    const std::set<int> open = {point_handle(0, 0, 3), point_handle(0, 1, 4)};
    const std::set<int> all = {point_handle(0, 0, 3), point_handle(0, 0, 4), point_handle(0, 1, 3),
                               point_handle(0, 1, 4)};
    EXPECT_EQ(tangents, closed ? all : open);
  }
}

// The lowest, leftmost pixels of the label "1" of a one-point curve,
// measured from the point on screen, at two zooms: 4 / zoom image pixels is
// the same distance on screen. The point lands on a pixel centre at both.
TEST_F(DrawingTest, LabelsSitAtAFixedScreenDistanceFromTheirFirstPoint) {
  src().current_curves.curves = curves({{point(60.5f, 50.5f)}}).curves;
  std::vector<std::pair<int, int>> offsets;
  for (float zoom : {1.0f, 3.0f}) {
    viewer.set_view(zoom, Zy::Image::Vector2(0.0f, 0.0f));
    const Picture picture = draw();
    const auto p = screen(60.5f, 50.5f);
    const int px = static_cast<int>(std::floor(p.x)), py = static_cast<int>(std::floor(p.y));
    // The point's 7 x 7 marker reaches 3 pixels out; the label lies beyond.
    int min_x = 1 << 20, min_y = 1 << 20;
    for (int y = py + 4; y < std::min(py + 40, picture.height()); ++y)
      for (int x = px + 4; x < std::min(px + 40, picture.width()); ++x)
        if (picture.at(x, y) == kSourceRgb) min_x = std::min(min_x, x), min_y = std::min(min_y, y);
    ASSERT_LT(min_x, 1 << 20) << "no label at zoom " << zoom;
    offsets.emplace_back(min_x - px, min_y - py);
    EXPECT_GE(min_x - px, 4);
    EXPECT_LE(min_x - px, 8);
    EXPECT_GE(min_y - py, 4);
    EXPECT_LE(min_y - py, 6);
  }
  EXPECT_EQ(offsets[0], offsets[1]);
}

TEST_F(DrawingTest, HandlesAreRegisteredWithTheirIndexEncodings) {
  src().mask_mode = 2;  // curve 1 (index 0) gets no handles at all
  src().current_curves.curves = curves({line(10, 50, 10),
                                        {point(20, 100), point(60, 100), point(100, 120)},
                                        {point(200, 150)},
                                        line(150, 250, 30)},
                                       {3})
                                    .curves;
  using Zy::Image::Knob;
  std::set<Registration> expected;
  for (int j = 0; j < 3; ++j)
    expected.insert({Knob::SELECTABLE, point_callback, point_handle(1, j)});
  expected.insert({Knob::SELECTABLE, point_callback, point_handle(2, 0)});
  for (int j = 0; j < 2; ++j)
    expected.insert({Knob::SELECTABLE, point_callback, point_handle(3, j)});
  for (int s = 0; s < 2; ++s)
    expected.insert({Knob::SHAPE, segment_callback, segment_handle(1, s)});
  // The closed curve 4 has its closing segment too.
  for (int s = 0; s < 2; ++s)
    expected.insert({Knob::SHAPE, segment_callback, segment_handle(3, s)});
  EXPECT_EQ(registrations(), expected);
  EXPECT_EQ(point_handle(3, 1), (3 << 19) + 8);
  EXPECT_EQ(segment_handle(3, 1), (3 << 16) + 1);
}

// Ctrl+Alt latched by a press: the handle that takes a press anywhere starts
// a new curve when nothing is selected and adds a point to a curve when
// something is.
TEST_F(DrawingTest, TheCtrlAltHandleDependsOnTheSelection) {
  using Zy::Image::Knob;
  const Registration new_curve{Knob::ANYWHERE, new_curve_callback, 0};
  const Registration append{Knob::ANYWHERE, append_point_callback, 0};
  EXPECT_TRUE(registrations().empty()) << "an empty knob registers nothing";
  Zarn::Morvane::latch_modifiers(Zy::Image::CTRL | Zy::Image::ALT_LEFT);
  EXPECT_EQ(registrations(), std::set<Registration>{new_curve});
  Zarn::Morvane::latch_modifiers(Zy::Image::CTRL | Zy::Image::ALT_LEFT | Zy::Image::SHIFT);
  EXPECT_TRUE(registrations().empty()) << "not with Shift";

  src().current_curves.curves = curves({{point(20, 20)}}).curves;
  select(0, 0);
  Zarn::Morvane::latch_modifiers(Zy::Image::CTRL | Zy::Image::ALT_RIGHT);
  EXPECT_EQ(registrations().count(append), 1u);
  EXPECT_EQ(registrations().count(new_curve), 0u);
}

// A press on a point and a drag move it by the pointer's travel in image
// pixels, at two zooms and pans: the press reached the point's own callback
// with its index and the pointer in curve coordinates.
TEST_F(DrawingTest, APressOnAPointPicksItAtEveryZoom) {
  for (float zoom : {1.0f, 3.0f}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    src().current_curves.curves = curves({line(10, 50, 10), line(20, 80, 40)}).curves;
    viewer.set_view(zoom, Zy::Image::Vector2(-5.0f * zoom, 7.0f));
    const auto p = screen(80.0f, 40.0f);
    viewer.press(p.x + 3.0f, p.y - 2.0f, 1, 0);  // within the pick tolerance
    EXPECT_TRUE(viewer.is_selected(point_key(src(), 1, 1)));
    viewer.drag(p.x + 3.0f + 12.0f, p.y - 2.0f + 6.0f, 0);
    viewer.release(p.x + 15.0f, p.y + 4.0f, 0);
    // The point takes the pointer's position, so the 3 and -2 of the grab too.
    EXPECT_NEAR(src_point(1, 1).x, 80.0f + 15.0f / zoom, 1e-4f);
    EXPECT_NEAR(src_point(1, 1).y, 40.0f + 4.0f / zoom, 1e-4f);
    EXPECT_EQ(src_point(1, 0).x, 20.0f);
    EXPECT_EQ(src_point(0, 1).x, 50.0f);
  }
}

// A Ctrl+Alt press on a segment reaches segment_callback: the curve gets a
// point on the former segment, next to the pointer.
TEST_F(DrawingTest, APressOnASegmentReachesTheSegmentCallback) {
  for (float zoom : {1.0f, 2.0f}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    src().current_curves.curves = curves({line(20, 140, 60)}).curves;
    viewer.set_view(zoom, Zy::Image::Vector2(0.0f, 0.0f));
    click(50.0f, 60.0f + 2.0f / zoom, Zy::Image::CTRL | Zy::Image::ALT_LEFT);
    ASSERT_EQ(src().current_curves.curves[0].points.size(), 3u);
    EXPECT_NEAR(src_point(0, 1).x, 50.0f, 0.6f);
    EXPECT_NEAR(src_point(0, 1).y, 60.0f, 1e-4f);
  }
}

}  // namespace
}  // namespace morvane_viewer_test
