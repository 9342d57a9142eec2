// SPDX-License-Identifier: Apache-2.0
// The drawing calls of plug-ins, forwarded to this thread's painter, and the
// curve and circle helpers tessellated here so that a painter sees only
// vertices.
#include "Zy/Image/GL.h"

#include <algorithm>
#include <cmath>

#include "Zy/Image/Matrix4.h"

namespace Zy::Image {

namespace {

thread_local Painter* current_painter = nullptr;

// Segments for a cubic whose chords stay within `tolerance` viewer pixels:
// a chord of a curve with second derivative at most D over a parameter step h
// deviates by at most D h^2 / 8, and D is at most 6 times the larger second
// difference of the control points.
int bezier_segments(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                    float zoom) {
  constexpr double kTolerance = 0.25;
  constexpr int kMaxSegments = 1024;
  const double ax = x0 - 2.0 * x1 + x2, ay = y0 - 2.0 * y1 + y2;
  const double bx = x1 - 2.0 * x2 + x3, by = y1 - 2.0 * y2 + y3;
  const double second = std::max(std::hypot(ax, ay), std::hypot(bx, by));
  const double n = std::ceil(std::sqrt(6.0 * second * std::fabs(zoom) / (8.0 * kTolerance)));
  if (!(n >= 1.0)) return 1;  // also a NaN
  return static_cast<int>(std::min(n, static_cast<double>(kMaxSegments)));
}

}  // namespace

Painter* Painter::current() {
  return current_painter;
}

Painter::Scope::Scope(Painter* painter) : previous_(current_painter) {
  current_painter = painter;
}

Painter::Scope::~Scope() {
  current_painter = previous_;
}

void glBegin(unsigned mode) {
  if (current_painter) current_painter->begin(mode);
}

void glEnd() {
  if (current_painter) current_painter->end();
}

void glVertex2f(float x, float y) {
  if (current_painter) current_painter->vertex(x, y);
}

void glVertex2d(double x, double y) {
  if (current_painter) current_painter->vertex(x, y);
}

void glLoadMatrixf(const float* m) {
  if (!current_painter || !m) return;
  Matrix4 matrix;
  std::copy(m, m + 16, matrix.a);
  current_painter->load_matrix(matrix);
}

void glScalef(float x, float y, float z) {
  if (current_painter) current_painter->scale(x, y, z);
}

void glColor(unsigned packed) {
  if (current_painter) current_painter->colour(packed);
}

void gl_text(const char* text, float x, float y, float z) {
  if (current_painter && text) current_painter->text(text, x, y, z);
}

void gl_bezierf(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                float zoom) {
  if (!current_painter) return;
  const int n = bezier_segments(x0, y0, x1, y1, x2, y2, x3, y3, zoom);
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1.0 - t;
    const double b0 = u * u * u, b1 = 3.0 * u * u * t, b2 = 3.0 * u * t * t, b3 = t * t * t;
    current_painter->vertex(b0 * x0 + b1 * x1 + b2 * x2 + b3 * x3,
                            b0 * y0 + b1 * y1 + b2 * y2 + b3 * y3);
  }
}

void gl_circlef(float x, float y, float, float diameter, float start_degrees, bool filled,
                float turns) {
  if (!current_painter) return;
  constexpr int kSegmentsPerTurn = 64;
  constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;
  const double sweep = std::clamp(static_cast<double>(turns), 0.0, 1.0);
  const int segments = std::max(1, static_cast<int>(std::ceil(kSegmentsPerTurn * sweep)));
  const double r = 0.5 * diameter, start = start_degrees * kDegreesToRadians;
  const bool whole = sweep >= 1.0;
  current_painter->begin(filled ? GL_TRIANGLE_FAN_MODE
                                : (whole ? GL_LINE_LOOP_MODE : GL_LINE_STRIP_MODE));
  if (filled) current_painter->vertex(x, y);
  const int last = whole && !filled ? segments - 1 : segments;
  for (int i = 0; i <= last; ++i) {
    const double a = start + 2.0 * 3.14159265358979323846 * sweep * i / segments;
    current_painter->vertex(x + r * std::cos(a), y + r * std::sin(a));
  }
  current_painter->end();
}

}  // namespace Zy::Image
