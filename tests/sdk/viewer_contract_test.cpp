// SPDX-License-Identifier: Apache-2.0
// The plug-in side of the viewer: matrix operations in the order knobs
// compose them, the drawing helpers as a painter receives them, menu labels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Zy/Image/GL.h"
#include "Zy/Image/Matrix4.h"
#include "Zy/Image/Menu.h"
#include "Zy/Image/OutputContext.h"

namespace {

using namespace Zy::Image;

// The bound is absolute and holds for x and y separately. Around 30, the largest value compared
// here, neighbouring floats lie about 2e-6 apart, so 1e-5 allows a few rounding steps and no more.
void expect_near(Vector2 got, Vector2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
}

TEST(Matrix4Operations, RightMultipliedTransformsActLastFirst) {
  Matrix4 m;
  m.translation(10.0f, 20.0f);
  m.scale(2.0f, 3.0f);
  m.rotateZ(static_cast<float>(M_PI / 2));
  // Rotate (1, 0) to (0, 1), scale to (0, 3), then translate.
  expect_near(m.transform(Vector2(1.0f, 0.0f)), Vector2(10.0f, 23.0f));
  // vtransform treats its argument as a direction: the same rotation and scale apply, but the
  // translation by (10, 20) is left out.
  expect_near(m.vtransform(Vector2(1.0f, 0.0f)), Vector2(0.0f, 3.0f));

  // Skewing adds 0.5 times y to x and leaves y alone: 1 + 0.5 * 4 = 3.
  Matrix4 k = Matrix4::identity();
  k.skew(0.5f);
  expect_near(k.transform(Vector2(1.0f, 4.0f)), Vector2(3.0f, 4.0f));

  // A default Matrix4 is singular, so scaling() must set the whole matrix before translate() can
  // multiply into it. The origin first moves to (1, 2), then scales to (4, 1).
  Matrix4 s;
  s.scaling(4.0f, 0.5f);
  s.translate(1.0f, 2.0f);
  expect_near(s.transform(Vector2(0.0f, 0.0f)), Vector2(4.0f, 1.0f));
  expect_near((m * m.inverse()).transform(Vector2(7.0f, -3.0f)), Vector2(7.0f, -3.0f));
  EXPECT_EQ(Matrix4().inverse(), Matrix4::identity()) << "a singular matrix has no inverse";
}

// Both to_proxy overloads must agree: the matrix form has to act on a point before the view does,
// as the point form does here. The offset is not zero, so applying the two in the wrong order
// would change the result.
TEST(Matrix4Operations, ProxyContextMultipliesItsScaleAndOffsetIn) {
  ProxyContext proxy;
  proxy.set_proxy(Vector2(0.5f, 0.5f), Vector2(3.0f, 1.0f));
  Matrix4 view;
  view.scaling(2.0f, 2.0f);
  proxy.to_proxy(view);
  const Vector2 full(20.0f, 8.0f);
  Matrix4 expected;
  expected.scaling(2.0f, 2.0f);
  expect_near(view.transform(full), expected.transform(proxy.to_proxy(full)));
}

struct Recorder : Painter {
  struct Call {
    unsigned mode;
    std::vector<Vector2> vertices;
  };
  std::vector<Call> calls;
  unsigned colour_word = 0;
  // Points into the last element of calls and is null outside begin/end. Growing calls can move
  // its elements, so begin() takes the pointer again after each push_back.
  std::vector<Vector2>* open = nullptr;

  void begin(unsigned mode) override {
    calls.push_back({mode, {}});
    open = &calls.back().vertices;
  }
  void end() override { open = nullptr; }
  // ASSERT_NE returns from this function when it fails, so a stray vertex is reported and the null
  // pointer is not followed.
  void vertex(double x, double y) override {
    ASSERT_NE(open, nullptr) << "a vertex outside glBegin/glEnd";
    open->push_back(Vector2(static_cast<float>(x), static_cast<float>(y)));
  }
  void load_matrix(const Matrix4&) override {}
  void scale(float, float, float) override {}
  void colour(unsigned packed) override { colour_word = packed; }
  void text(const char*, float, float, float) override {}
};

TEST(DrawingHelpers, ReachOnlyTheInstalledPainter) {
  Recorder recorder;
  glColor(0x11223300);  // no painter: nothing happens
  {
    Painter::Scope scope(&recorder);
    EXPECT_EQ(Painter::current(), &recorder);
    glColor(0xffaaaa00);
    glBegin(GL_LINE_STRIP_MODE);
    glVertex2f(0.0f, 0.0f);
    gl_bezierf(0, 0, 10, 0, 20, 10, 30, 10, 1.0f);
    glEnd();
  }
  EXPECT_EQ(Painter::current(), nullptr);
  EXPECT_EQ(recorder.colour_word, 0xffaaaa00u);
  // One call means that gl_bezierf added its vertices to the strip already open instead of
  // beginning its own. The check is fatal because calls[0] is read next.
  ASSERT_EQ(recorder.calls.size(), 1u);
  const std::vector<Vector2>& v = recorder.calls[0].vertices;
  ASSERT_GE(v.size(), 3u);
  expect_near(v.back(), Vector2(30.0f, 10.0f));
  // Symmetric control points: the curve passes through its centre at t = 1/2.
  const Vector2 mid(15.0f, 5.0f);
  // Measures to the vertices, not to the chords between them, so the curve must be divided finely
  // enough to put a vertex within one unit of the middle.
  float nearest = 1e9f;
  for (const Vector2& p : v) nearest = std::min(nearest, std::hypot(p.x - mid.x, p.y - mid.y));
  EXPECT_LT(nearest, 1.0f);
}

TEST(DrawingHelpers, BezierChordsStayWithinAQuarterPixelAtEveryZoom) {
  for (float zoom : {0.25f, 1.0f, 8.0f}) {
    Recorder recorder;
    Painter::Scope scope(&recorder);
    glBegin(GL_LINE_STRIP_MODE);
    glVertex2f(0.0f, 0.0f);
    gl_bezierf(0, 0, 0, 100, 100, 100, 100, 0, zoom);
    glEnd();
    const std::vector<Vector2>& v = recorder.calls[0].vertices;
    // The chord midpoint against the curve at the same parameter.
    for (size_t i = 1; i < v.size(); ++i) {
      // Vertex i is taken to lie at t = i / (n - 1), so the chord ending there has its middle at
      // (i - 0.5) / (n - 1): with 5 vertices the first is at 0.125. This needs even steps in t and
      // a start point that comes from glVertex2f alone.
      const double t = (i - 0.5) / (v.size() - 1.0), u = 1 - t;
      const double bx = 3 * u * t * t * 100 + t * t * t * 100,
                   by = 3 * u * u * t * 100 + 3 * u * t * t * 100;
      const double cx = 0.5 * (v[i - 1].x + v[i].x), cy = 0.5 * (v[i - 1].y + v[i].y);
      // The vertices are in unzoomed units, so the distance is multiplied by the zoom to get
      // screen pixels: at zoom 8 the chord may stray by only about 0.03 units.
      EXPECT_LE(std::hypot(bx - cx, by - cy) * zoom, 0.25 + 1e-3) << "zoom " << zoom;
    }
  }
}

TEST(DrawingHelpers, CircleOutlineLoopsAtItsRadius) {
  Recorder recorder;
  Painter::Scope scope(&recorder);
  // The 20 is a diameter, so every vertex must lie 10 from (5, 6).
  gl_circlef(5.0f, 6.0f, 0.0f, 20.0f, 0.0f, false, 1.0f);
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].mode, GL_LINE_LOOP_MODE);
  // The radius check below looks at vertices only and would pass for a triangle too; the minimum
  // count is what makes the outline round.
  ASSERT_GE(recorder.calls[0].vertices.size(), 16u);
  for (const Vector2& p : recorder.calls[0].vertices)
    EXPECT_NEAR(std::hypot(p.x - 5.0f, p.y - 6.0f), 10.0f, 1e-4f);
}

TEST(MenuLabels, BackslashEscapesAreKeptInTheLabelAndDroppedWhenShown) {
  Menu menu;
  menu.add("open\\/close curve", 0, 3);
  ASSERT_EQ(menu.items().size(), 1u);
  EXPECT_EQ(menu.items()[0].label, "open\\/close curve");
  EXPECT_EQ(Menu::display_label(menu.items()[0].label), "open/close curve");
}

}  // namespace
