// SPDX-License-Identifier: Apache-2.0
// The host's painter: immediate-mode calls into viewer-pixel batches and
// recorded handle shapes.
#include "Zy/Host/GlPainter.h"

// OpenGL is called as ::glName: the plug-in API's drawing layer of the same
// names (Zy/Image/GL.h) is visible in this namespace.
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "stb_easy_font.h"

namespace Zy::Host {

namespace {

// Packed 0xRRGGBB00 to bytes r, g, b, a in memory order; always opaque.
uint32_t to_rgba(unsigned packed) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(packed >> 24), static_cast<uint8_t>(packed >> 16),
                            static_cast<uint8_t>(packed >> 8), 0xff};
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace

void GlPainter::begin_pass(bool drawing, const Matrix4& matrix) {
  drawing_ = drawing;
  matrix_ = matrix;
  colour(0);
  open_ = false;
  primitive_.clear();
  recording_ = nullptr;
  // What a pass that threw left behind is not drawn by the next.
  lines_.clear();
  triangles_.clear();
  points_.clear();
}

void GlPainter::begin(unsigned mode) {
  mode_ = mode;
  open_ = true;
  primitive_.clear();
}

void GlPainter::vertex(double x, double y) {
  if (!open_ || (!drawing_ && !recording_)) return;
  primitive_.push_back(matrix_.transform(Vector2(static_cast<float>(x), static_cast<float>(y))));
}

void GlPainter::end() {
  if (!open_) return;
  open_ = false;
  const std::vector<Vector2>& v = primitive_;
  const size_t n = v.size();
  switch (mode_) {
    case GL_POINTS_MODE:
      for (const Vector2& p : v) {
        if (drawing_) points_.push_back(Vertex{p.x, p.y, rgba_});
        if (recording_) recording_->segments.insert(recording_->segments.end(), {p, p});
      }
      break;
    case GL_LINES_MODE:
      for (size_t i = 0; i + 1 < n; i += 2) line(v[i], v[i + 1]);
      break;
    case GL_LINE_LOOP_MODE:
    case GL_LINE_STRIP_MODE:
      for (size_t i = 0; i + 1 < n; ++i) line(v[i], v[i + 1]);
      if (mode_ == GL_LINE_LOOP_MODE && n > 2) line(v[n - 1], v[0]);
      if (n == 1) line(v[0], v[0]);
      break;
    case GL_TRIANGLES:
      for (size_t i = 0; i + 2 < n; i += 3) triangle(v[i], v[i + 1], v[i + 2]);
      break;
    case GL_TRIANGLE_STRIP:
      for (size_t i = 0; i + 2 < n; ++i) triangle(v[i], v[i + 1], v[i + 2]);
      break;
    case GL_TRIANGLE_FAN_MODE:
      for (size_t i = 1; i + 1 < n; ++i) triangle(v[0], v[i], v[i + 1]);
      break;
    default:
      break;  // a mode the viewer does not draw
  }
  primitive_.clear();
}

void GlPainter::line(Vector2 a, Vector2 b) {
  if (drawing_) {
    lines_.push_back(Vertex{a.x, a.y, rgba_});
    lines_.push_back(Vertex{b.x, b.y, rgba_});
  }
  if (recording_) recording_->segments.insert(recording_->segments.end(), {a, b});
}

void GlPainter::triangle(Vector2 a, Vector2 b, Vector2 c) {
  if (drawing_)
    triangles_.insert(triangles_.end(),
                      {Vertex{a.x, a.y, rgba_}, Vertex{b.x, b.y, rgba_}, Vertex{c.x, c.y, rgba_}});
  if (recording_) {
    recording_->triangles.insert(recording_->triangles.end(), {a, b, c});
    recording_->segments.insert(recording_->segments.end(), {a, b, b, c, c, a});
  }
}

void GlPainter::load_matrix(const Matrix4& m) {
  matrix_ = m;
}

void GlPainter::scale(float x, float y, float z) {
  matrix_.scale(x, y, z);
}

void GlPainter::colour(unsigned packed) {
  colour_ = packed;
  rgba_ = to_rgba(packed);
}

void GlPainter::text(const char* text, float x, float y, float) {
  if (!drawing_ || !text || !*text) return;
  const Vector2 at = matrix_.transform(Vector2(x, y));
  // A quad takes 64 bytes and no glyph of the font has 16 strokes; a short
  // buffer would silently drop strokes.
  std::vector<char> buffer((std::strlen(text) + 1) * 16 * 64);
  const int quads = stb_easy_font_print(0.0f, 0.0f, const_cast<char*>(text), nullptr, buffer.data(),
                                        static_cast<int>(buffer.size()));
  // The font's vertices are x, y, z and four colour bytes, with y growing
  // downwards from the top of the glyphs, 7 font pixels above the baseline.
  struct FontVertex {
    float x, y, z;
    unsigned char colour[4];
  };
  const auto* q = reinterpret_cast<const FontVertex*>(buffer.data());
  const float baseline = at.y + 7.0f * kTextScale;
  auto corner = [&](const FontVertex& f) {
    return Vector2(std::round(at.x) + f.x * kTextScale, std::round(baseline) - f.y * kTextScale);
  };
  for (int i = 0; i < quads; ++i, q += 4) {
    const Vector2 a = corner(q[0]), b = corner(q[1]), c = corner(q[2]), d = corner(q[3]);
    triangles_.insert(triangles_.end(),
                      {Vertex{a.x, a.y, rgba_}, Vertex{b.x, b.y, rgba_}, Vertex{c.x, c.y, rgba_},
                       Vertex{a.x, a.y, rgba_}, Vertex{c.x, c.y, rgba_}, Vertex{d.x, d.y, rgba_}});
  }
}

void GlPainter::rect(float x0, float y0, float x1, float y1) {
  triangles_.insert(triangles_.end(),
                    {Vertex{x0, y0, rgba_}, Vertex{x1, y0, rgba_}, Vertex{x1, y1, rgba_},
                     Vertex{x0, y0, rgba_}, Vertex{x1, y1, rgba_}, Vertex{x0, y1, rgba_}});
}

void GlPainter::marker(Vector2 p, Marker style) {
  if (!drawing_) return;
  // Squares on whole pixels around the pixel that holds p, so markers look
  // the same wherever they fall.
  const float cx = std::floor(p.x), cy = std::floor(p.y);
  const float half = style == Marker::Position ? 2.0f : 3.0f;
  const float x0 = cx - half, y0 = cy - half, x1 = cx + half + 1.0f, y1 = cy + half + 1.0f;
  if (style != Marker::Selectable) {
    rect(x0, y0, x1, y1);
    return;
  }
  rect(x0, y0, x1, y0 + 1.0f);
  rect(x0, y1 - 1.0f, x1, y1);
  rect(x0, y0 + 1.0f, x0 + 1.0f, y1 - 1.0f);
  rect(x1 - 1.0f, y0 + 1.0f, x1, y1 - 1.0f);
}

void GlPainter::flush(float dx, float dy) {
  ::glMatrixMode(GL_MODELVIEW);
  ::glPushMatrix();
  ::glLoadIdentity();
  ::glTranslatef(dx, dy, 0.0f);
  ::glEnableClientState(GL_VERTEX_ARRAY);
  ::glEnableClientState(GL_COLOR_ARRAY);
  auto draw = [](std::vector<Vertex>& batch, GLenum mode) {
    if (batch.empty()) return;
    ::glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &batch[0].x);
    ::glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &batch[0].rgba);
    ::glDrawArrays(mode, 0, static_cast<GLsizei>(batch.size()));
    batch.clear();
  };
  // Markers and text go over the lines they label.
  draw(lines_, GL_LINES);
  draw(triangles_, GL_TRIANGLES);
  draw(points_, GL_POINTS);
  ::glDisableClientState(GL_COLOR_ARRAY);
  ::glDisableClientState(GL_VERTEX_ARRAY);
  ::glPopMatrix();
}

}  // namespace Zy::Host
