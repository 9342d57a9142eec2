// SPDX-License-Identifier: Apache-2.0
// The viewer's fast drawing of the curve knobs (markers as points, vertices
// kept in buffers between draws, off-screen geometry dropped, geometry a
// later pass repeats drawn once) against its plain drawing, pixel for
// pixel: both knobs overlapping, the mask curve, labels, selected points
// with their tangents and the transform jack, at views that put markers and
// curves across every edge of the pane, and across draws in which a drag,
// a click and the view change what is drawn.
#include <cmath>
#include <string>

#include "viewer_fixture.h"

namespace morvane_viewer_test {
namespace {

int differing(const Picture& a, const Picture& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.at(x, y) != b.at(x, y);
  return n;
}

int lit(const Picture& p) {
  int n = 0;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) n += p.at(x, y) != kBackground;
  return n;
}

// Rings of closed curves around the pane's centre, the outer ones beyond
// its edges, with tangents along them.
std::vector<std::vector<ControlPoint>> rings(float dx, float dy) {
  std::vector<std::vector<ControlPoint>> out;
  for (int c = 0; c < 6; ++c) {
    std::vector<ControlPoint> ring;
    const float rx = 25.0f + 30.0f * c, ry = 15.0f + 22.0f * c;
    for (int p = 0; p < 20; ++p) {
      const float a = 6.2831853f * p / 20.0f;
      const float tx = -rx * std::sin(a) * 0.1f, ty = ry * std::cos(a) * 0.1f;
      ring.push_back(
          point(150.3f + dx + rx * std::cos(a), 100.6f + dy + ry * std::sin(a), -tx, -ty, tx, ty));
    }
    out.push_back(ring);
  }
  return out;
}

// Points stepping across each edge of the pane a fraction of a pixel at a
// time, so markers lie inside, astride and outside every edge.
std::vector<ControlPoint> across_edges(float w, float h) {
  std::vector<ControlPoint> out;
  for (int k = 0; k < 16; ++k) {
    const float d = -6.0f + 0.77f * k;
    out.push_back(point(d, 20.0f + 9.0f * k));
    out.push_back(point(w - d, 30.0f + 9.0f * k));
    out.push_back(point(30.0f + 14.0f * k, d));
    out.push_back(point(20.0f + 14.0f * k, h - d));
  }
  return out;
}

class FastDrawingTest : public CurveViewer {
 protected:
  void SetUp() override {
    CurveViewer::SetUp();
    StrokeSet source = curves(rings(0.0f, 0.0f), {0, 1, 2, 3, 4, 5});
    source.curves.push_back(curves({across_edges(kWidth, kHeight)}).curves[0]);
    src().current_curves.curves = source.curves;
    // The destination knob two pixels off, so its labels, lines and markers
    // cross the source's, and with the mask outline.
    dst().current_curves.curves = curves(rings(2.0f, 1.0f), {1, 3}).curves;
    dst().mask_mode = 1;
    dst().hide_flag = false;
    for (int c = 0; c < 6; ++c)
      for (int p = 0; p < 20; p += 3) select(c, p);
    for (int p = 0; p < 64; p += 5) select(6, p);
  }

  // The fast way against the plain way in the current state, the fast way
  // twice so that the second draw comes from the kept buffers.
  void expect_plain_pixels(const std::string& what) {
    SCOPED_TRACE(what);
    viewer.set_plain_drawing(true);
    const Picture plain = draw();
    viewer.set_plain_drawing(false);
    const Picture fast = draw();
    const Picture again = draw();
    EXPECT_GT(lit(plain), 3000) << "the scene draws its curves";
    EXPECT_EQ(differing(plain, fast), 0);
    EXPECT_EQ(differing(plain, again), 0) << "drawn again from the kept buffers";
  }
};

TEST_F(FastDrawingTest, DrawsThePlainWaysPixelsAtEveryView) {
  struct View {
    float zoom, pan_x, pan_y;
  };
  for (const View& v :
       {View{1.0f, 0.0f, 0.0f}, View{1.0f, 0.5f, -0.25f}, View{2.3f, -130.3f, -70.6f},
        View{0.45f, 80.2f, 50.7f}, View{6.0f, -700.0f, -420.0f}}) {
    viewer.set_view(v.zoom, Zy::Image::Vector2(v.pan_x, v.pan_y));
    expect_plain_pixels("zoom " + std::to_string(v.zoom));
  }
}

// A drag moves a point (and with it its curve's segments), a click changes
// the selection, a pan moves everything: each redraw shows the new state.
TEST_F(FastDrawingTest, DrawsWhatChangedAfterADragAClickAndAPan) {
  expect_plain_pixels("before");
  const ControlPoint p = src_point(2, 4);
  press_drag(p.x, p.y, p.x + 13.0f, p.y - 7.0f);
  ASSERT_NE(src_point(2, 4).x, p.x) << "the drag moved the point";
  expect_plain_pixels("after the drag");
  const ControlPoint q = src_point(3, 10);
  click(q.x, q.y);
  ASSERT_EQ(viewer.selection().size(), 1u) << "the click selected its point alone";
  expect_plain_pixels("after the click");
  viewer.pan_by(17.0f, -9.0f);
  expect_plain_pixels("after the pan");
}

}  // namespace
}  // namespace morvane_viewer_test
