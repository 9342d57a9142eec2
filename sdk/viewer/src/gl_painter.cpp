// SPDX-License-Identifier: Apache-2.0
// The host's painter: immediate-mode calls into viewer-pixel batches and
// recorded handle shapes, culled to the viewport, and the batches' drawing.
#include "Zy/Host/GlPainter.h"

// OpenGL is called as ::glName: the plug-in API's drawing layer of the same
// names (Zy/Image/GL.h) is visible in this namespace.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "painter_gl.h"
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

// Matrix4::transform of (x, y, 0), inline and operation for operation, so
// with the same bits: it runs for every vertex.
Vector2 transformed(const Matrix4& m, float x, float y) {
  const float z = 0.0f;
  const float qx = m(0, 0) * x + m(0, 1) * y + m(0, 2) * z + m(0, 3);
  const float qy = m(1, 0) * x + m(1, 1) * y + m(1, 2) * z + m(1, 3);
  const float w = m(3, 0) * x + m(3, 1) * y + m(3, 2) * z + m(3, 3);
  if (w != 1.0f && w != 0.0f) return Vector2(qx / w, qy / w);
  return Vector2(qx, qy);
}

// A line lights pixels up to about a pixel from it: geometry this far
// outside the viewport lights none inside.
constexpr float kCullMargin = 2.0f;

// How many leading vertices of `earlier` `later` repeats in the same
// places, in whole primitives of `size` vertices. Colours do not count: the
// later primitive lights the same pixels and its colour is what stays.
size_t repeated(const std::vector<GlPainter::Vertex>& earlier,
                const std::vector<GlPainter::Vertex>& later, size_t size) {
  const auto same = [](const GlPainter::Vertex& a, const GlPainter::Vertex& b) {
    // Bit for bit, as OpenGL gets them.
    return std::memcmp(&a.x, &b.x, sizeof a.x) == 0 && std::memcmp(&a.y, &b.y, sizeof a.y) == 0 &&
           a.style == b.style;
  };
  const size_t n = std::min(earlier.size(), later.size());
  const auto first_different =
      std::mismatch(earlier.begin(), earlier.begin() + n, later.begin(), same);
  const auto k = static_cast<size_t>(first_different.first - earlier.begin());
  return k - k % size;
}

}  // namespace

void GlPainter::Pass::clear() {
  lines.clear();
  triangles.clear();
  markers.clear();
  points.clear();
  runs.clear();
  shift = Vector2();
}

GlPainter::GlPainter() = default;

GlPainter::~GlPainter() = default;

void GlPainter::begin_event(const Matrix4& matrix) {
  pass_ = nullptr;
  matrix_ = matrix;
  colour(0);
  open_ = false;
  primitive_.clear();
  recording_ = nullptr;
}

void GlPainter::prepare() {
  if (!gl_) gl_ = std::make_unique<PainterGl>();
  // What a draw that threw left behind is not drawn by the next.
  for (Pass& p : passes_) p.clear();
}

void GlPainter::begin_drawing(int pass, const Matrix4& matrix, int width, int height,
                              Vector2 shift) {
  begin_event(matrix);
  pass_ = &passes_[std::clamp(pass, 0, kPasses - 1)];
  pass_->clear();
  pass_->shift = shift;
  width_ = static_cast<float>(width);
  height_ = static_cast<float>(height);
}

Vector2 GlPainter::to_viewer(Vector2 p) const {
  return transformed(matrix_, p.x, p.y);
}

void GlPainter::begin(unsigned mode) {
  mode_ = mode;
  open_ = true;
  primitive_.clear();
}

void GlPainter::vertex(double x, double y) {
  if (!open_ || (!pass_ && !recording_)) return;
  primitive_.push_back(transformed(matrix_, static_cast<float>(x), static_cast<float>(y)));
}

void GlPainter::end() {
  if (!open_) return;
  open_ = false;
  const std::vector<Vector2>& v = primitive_;
  const size_t n = v.size();
  // One allocation for the shape instead of one per doubling.
  if (recording_) {
    const bool lines = mode_ <= GL_LINE_STRIP_MODE;
    recording_->segments.reserve(recording_->segments.size() + (lines ? 2 * n + 2 : 6 * n));
  }
  switch (mode_) {
    case GL_POINTS_MODE:
      for (const Vector2& p : v) {
        if (pass_ && (plain_ || !outside(p.x, p.y, p.x, p.y)))
          pass_->points.push_back(Vertex{p.x, p.y, rgba_, Marker::Position});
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

bool GlPainter::outside(float x0, float y0, float x1, float y1) const {
  const Vector2 s = pass_->shift;
  return x1 + s.x < -kCullMargin || x0 + s.x > width_ + kCullMargin || y1 + s.y < -kCullMargin ||
         y0 + s.y > height_ + kCullMargin;
}

bool GlPainter::inside(float x0, float y0, float x1, float y1) const {
  const Vector2 s = pass_->shift;
  return x0 + s.x >= 0.0f && x1 + s.x <= width_ && y0 + s.y >= 0.0f && y1 + s.y <= height_;
}

void GlPainter::line(Vector2 a, Vector2 b) {
  if (pass_ && (plain_ || !outside(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                   std::max(a.y, b.y)))) {
    pass_->lines.push_back(Vertex{a.x, a.y, rgba_, Marker::Position});
    pass_->lines.push_back(Vertex{b.x, b.y, rgba_, Marker::Position});
  }
  if (recording_) recording_->segments.insert(recording_->segments.end(), {a, b});
}

void GlPainter::add_triangles(std::initializer_list<Vertex> corners) {
  std::vector<Pass::Run>& runs = pass_->runs;
  if (runs.empty() || runs.back().markers)
    runs.push_back(Pass::Run{false, pass_->triangles.size(), 0});
  pass_->triangles.insert(pass_->triangles.end(), corners);
  runs.back().count += corners.size();
}

void GlPainter::triangle(Vector2 a, Vector2 b, Vector2 c) {
  if (pass_ && (plain_ || !outside(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}),
                                   std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}))))
    add_triangles({Vertex{a.x, a.y, rgba_, Marker::Position},
                   Vertex{b.x, b.y, rgba_, Marker::Position},
                   Vertex{c.x, c.y, rgba_, Marker::Position}});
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
  if (!pass_ || !text || !*text) return;
  const Vector2 at = transformed(matrix_, x, y);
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
    return Vertex{std::round(at.x) + f.x * kTextScale, std::round(baseline) - f.y * kTextScale,
                  rgba_, Marker::Position};
  };
  for (int i = 0; i < quads; ++i, q += 4) {
    const Vertex a = corner(q[0]), b = corner(q[1]), c = corner(q[2]), d = corner(q[3]);
    if (!plain_ && outside(std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y}),
                           std::max({a.x, b.x, c.x, d.x}), std::max({a.y, b.y, c.y, d.y})))
      continue;
    add_triangles({a, b, c, a, c, d});
  }
}

void GlPainter::rect(float x0, float y0, float x1, float y1) {
  add_triangles({Vertex{x0, y0, rgba_, Marker::Position}, Vertex{x1, y0, rgba_, Marker::Position},
                 Vertex{x1, y1, rgba_, Marker::Position}, Vertex{x0, y0, rgba_, Marker::Position},
                 Vertex{x1, y1, rgba_, Marker::Position}, Vertex{x0, y1, rgba_, Marker::Position}});
}

void GlPainter::marker(Vector2 p, Marker style) {
  if (!pass_) return;
  // Squares on whole pixels around the pixel that holds p, so markers look
  // the same wherever they fall.
  const float cx = std::floor(p.x), cy = std::floor(p.y);
  const float half = style == Marker::Position ? 2.0f : 3.0f;
  const float x0 = cx - half, y0 = cy - half, x1 = cx + half + 1.0f, y1 = cy + half + 1.0f;
  if (!plain_) {
    if (outside(x0, y0, x1, y1)) return;
    if (gl_ && gl_->available() && inside(x0, y0, x1, y1)) {
      std::vector<Pass::Run>& runs = pass_->runs;
      if (runs.empty() || !runs.back().markers)
        runs.push_back(Pass::Run{true, pass_->markers.size(), 0});
      pass_->markers.push_back(Vertex{cx + 0.5f, cy + 0.5f, rgba_, style});
      ++runs.back().count;
      return;
    }
  }
  if (style != Marker::Selectable) {
    rect(x0, y0, x1, y1);
    return;
  }
  rect(x0, y0, x1, y0 + 1.0f);
  rect(x0, y1 - 1.0f, x1, y1);
  rect(x0, y0 + 1.0f, x0 + 1.0f, y1 - 1.0f);
  rect(x1 - 1.0f, y0 + 1.0f, x1, y1 - 1.0f);
}

void GlPainter::draw() {
  pass_ = nullptr;
  if (plain_ || !gl_ || !gl_->available()) {
    for (Pass& p : passes_) {
      PainterGl::draw_plain(p);
      p.clear();
    }
    return;
  }
  // A later pass that draws the same leading geometry in the same place
  // lights the same pixels after the earlier pass, whatever its colours.
  PassSkip skip[kPasses];
  for (int i = 0; i < kPasses; ++i)
    for (int j = i + 1; j < kPasses; ++j) {
      const Pass &a = passes_[i], &b = passes_[j];
      if (!(a.shift == b.shift)) continue;
      skip[i].lines = std::max(skip[i].lines, repeated(a.lines, b.lines, 2));
      skip[i].triangles = std::max(skip[i].triangles, repeated(a.triangles, b.triangles, 3));
      skip[i].markers = std::max(skip[i].markers, repeated(a.markers, b.markers, 1));
      skip[i].points = std::max(skip[i].points, repeated(a.points, b.points, 1));
    }
  for (int i = 0; i < kPasses; ++i) {
    gl_->draw(i, passes_[i], skip[i]);
    passes_[i].clear();
  }
}

}  // namespace Zy::Host
