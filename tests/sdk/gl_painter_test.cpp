// SPDX-License-Identifier: Apache-2.0
// The host's painter on its own: the shapes an event pass records, and its
// point handles, lie where Matrix4 puts them, bit for bit, at any matrix; and its fast drawing
// leaves out only what a later pass draws again in the same place (whatever its colour), never a
// marker of another shape or geometry drawn elsewhere, read back pixel for pixel against its plain
// drawing.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <random>
#include <vector>

#include "Zy/Host/GlPainter.h"
#include "offscreen_context.h"

namespace Zy::Host {
namespace {

constexpr int kWidth = 60, kHeight = 40;

TEST(GlPainter, RecordsShapesWhereMatrix4PutsThemBitForBit) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> entry(-3.0f, 3.0f), coordinate(-5000.0f, 5000.0f);
  GlPainter painter;
  for (int m = 0; m < 50; ++m) {
    Matrix4 matrix;
    for (float& a : matrix.a) a = entry(random);
    // Affine matrices too, whose w stays 1.
    if (m % 2) matrix.a[3] = matrix.a[7] = matrix.a[11] = 0.0f, matrix.a[15] = 1.0f;
    painter.begin_event(matrix);
    Handle shape;
    painter.record_into(&shape);
    std::vector<Vector2> points;
    painter.begin(Image::GL_POINTS_MODE);
    for (int k = 0; k < 20; ++k) {
      points.push_back(Vector2(coordinate(random), coordinate(random)));
      painter.vertex(points.back().x, points.back().y);
    }
    painter.end();
    ASSERT_EQ(shape.segments.size(), 2 * points.size());
    for (size_t k = 0; k < points.size(); ++k) {
      const Vector2 expected = matrix.transform(points[k]);
      EXPECT_EQ(std::memcmp(&shape.segments[2 * k], &expected, sizeof expected), 0)
          << "matrix " << m << ", point " << k;
      const Vector2 handle = painter.to_viewer(points[k]);  // where a point handle lies
      EXPECT_EQ(std::memcmp(&handle, &expected, sizeof expected), 0)
          << "matrix " << m << ", point " << k;
    }
  }
}

// Draws the three passes as Viewer::draw sets OpenGL up and reads them back.
class PainterPixels : public ::testing::Test {
 protected:
  struct Pass {
    Vector2 shift;
    // Lines of one colour, then markers.
    unsigned line_colour;
    std::vector<std::pair<Vector2, Vector2>> lines;
    unsigned marker_colour;
    std::vector<std::pair<Vector2, GlPainter::Marker>> markers;
  };

  std::vector<uint8_t> draw(const std::vector<Pass>& passes, bool plain) {
    gl().make_current();
    gl().resize(kWidth, kHeight);
    ::glViewport(0, 0, kWidth, kHeight);
    ::glMatrixMode(GL_PROJECTION);
    ::glLoadIdentity();
    ::glOrtho(0.0, kWidth, 0.0, kHeight, -1.0, 1.0);
    ::glMatrixMode(GL_MODELVIEW);
    ::glLoadIdentity();
    ::glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    ::glClear(GL_COLOR_BUFFER_BIT);
    painter.set_plain(plain);
    painter.prepare();
    for (size_t i = 0; i < passes.size(); ++i) {
      const Pass& p = passes[i];
      painter.begin_drawing(static_cast<int>(i), Matrix4::identity(), kWidth, kHeight, p.shift);
      painter.colour(p.line_colour);
      for (const auto& [a, b] : p.lines) {
        painter.begin(Image::GL_LINES_MODE);
        painter.vertex(a.x, a.y);
        painter.vertex(b.x, b.y);
        painter.end();
      }
      painter.colour(p.marker_colour);
      for (const auto& [at, style] : p.markers) painter.marker(at, style);
    }
    painter.draw();
    return gl().read_rgba();
  }

  GlPainter painter;
};

TEST_F(PainterPixels, LeavesOutOnlyWhatALaterPassDrawsAgainInTheSamePlace) {
  using M = GlPainter::Marker;
  const Vector2 a(15.5f, 20.2f), b(30.7f, 20.5f), c(45.1f, 20.9f);
  const std::pair<Vector2, Vector2> line{Vector2(3.3f, 8.1f), Vector2(55.2f, 33.7f)};
  // The shadow and the first pass draw the same places as the last pass,
  // but with other marker shapes, and the shadow shifted: all of their
  // pixels that the last pass does not cover must show.
  const std::vector<Pass> passes = {
      {Vector2(1.0f, -1.0f),
       0x00000000u,
       {line},
       0x00000000u,
       {{a, M::Selected}, {b, M::Selectable}, {c, M::Position}}},
      {Vector2(),
       0x00ff0000u,
       {line},
       0x0000ff00u,
       {{a, M::Selected}, {b, M::Selected}, {c, M::Position}}},
      {Vector2(),
       0xff000000u,
       {line},
       0xffff0000u,
       {{a, M::Selectable}, {b, M::Selectable}, {c, M::Selectable}}},
  };
  const std::vector<uint8_t> plain = draw(passes, true);
  const std::vector<uint8_t> fast = draw(passes, false);
  const std::vector<uint8_t> again = draw(passes, false);
  EXPECT_TRUE(fast == plain);
  EXPECT_TRUE(again == plain) << "drawn from the kept buffers";
  // The filled square of the first pass shows inside the last pass's
  // outline at a: the fast way did draw it.
  const size_t inside_a = (20 * kWidth + 15) * 4;
  EXPECT_EQ(fast[inside_a + 2], 0xff) << "blue of the first pass's filled marker";
}

}  // namespace
}  // namespace Zy::Host
