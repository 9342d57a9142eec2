// SPDX-License-Identifier: Apache-2.0
// The host's painter: receives the immediate-mode calls of knobs (Zy/Image/GL.h),
// transforms every vertex by the current model-view matrix into viewer pixels
// and
//   - in a drawing pass, collects lines, filled triangles, text and handle
//     markers in batches that draw() draws with OpenGL after the last pass;
//   - in an event pass, records the geometry of the open shape handle for
//     picking, and draws nothing, so events need no OpenGL context.
//
// What draw() draws is what the plain way would: every pass in order, each
// pass's lines, then its triangles and markers in the order given, then its
// points, with client arrays and each marker as triangles. It gets there
// faster (the plain way stays, to prove it):
//   - a marker wholly inside the viewport is one vertex, a square point
//     whose outline a shader cuts out; one that straddles the edge is still
//     triangles, since OpenGL drops a wide point whose centre is outside;
//   - geometry wholly outside the viewport is dropped;
//   - the vertices of each pass stay in buffer objects and are uploaded
//     again only when they changed;
//   - geometry that a later pass draws again in the same place (as curve
//     knobs draw theirs in DRAW_OPAQUE and again in DRAW_LINES) is left out
//     of the earlier pass: the later one lights the same pixels after it,
//     so only the later colours ever show (nothing is blended).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Host/HandleRegistry.h"
#include "Zy/Image/GL.h"
#include "Zy/Image/Matrix4.h"

namespace Zy::Host {

class PainterGl;

class GlPainter : public Painter {
 public:
  // How the host marks a point handle (centred on it, in viewer pixels).
  enum class Marker : uint32_t {
    Position,    // POSITION handles: a filled 5 x 5 square
    Selectable,  // unselected SELECTABLE handles: a 7 x 7 square outline
    Selected,    // selected SELECTABLE handles: a filled 7 x 7 square
  };
  // Text is drawn with a built-in bitmap font at this many viewer pixels per
  // font pixel; its glyphs are 7 font pixels high above the baseline.
  static constexpr int kTextScale = 2;
  // The drawing passes of one draw().
  static constexpr int kPasses = 3;

  // One collected vertex, in viewer pixels.
  struct Vertex {
    float x, y;
    uint32_t rgba;  // bytes in memory order r, g, b, a
    Marker style;   // markers only
  };
  // What one drawing pass collected. Triangles and markers overlap in the
  // order given: `runs` splits them into alternating stretches.
  struct Pass {
    struct Run {
      bool markers;
      size_t first, count;  // in `triangles` or `markers`
    };
    std::vector<Vertex> lines, triangles, markers, points;
    std::vector<Run> runs;
    Vector2 shift;  // viewer pixels added to everything when drawn
    void clear();
  };

  GlPainter();
  ~GlPainter() override;
  GlPainter(const GlPainter&) = delete;
  GlPainter& operator=(const GlPainter&) = delete;

  // Draws the plain way (see above) from now on: the reference that the
  // fast way must match pixel for pixel.
  void set_plain(bool plain) { plain_ = plain; }
  bool plain() const { return plain_; }

  // Starts an event pass: the matrix becomes `matrix` and the colour black;
  // only shapes are recorded.
  void begin_event(const Matrix4& matrix);
  // Makes the OpenGL objects of the fast way in the current context if it
  // has none yet (a context older than OpenGL 2.0 gets the plain way), and
  // forgets what an unfinished draw collected. Call before the drawing
  // passes of a draw(), with the context current.
  void prepare();
  // Starts drawing pass `pass` (0 to kPasses - 1, in drawing order) over a
  // viewport of `width` x `height` viewer pixels, everything shifted by
  // `shift` viewer pixels. The matrix becomes `matrix` and the colour black.
  void begin_drawing(int pass, const Matrix4& matrix, int width, int height, Vector2 shift);
  bool drawing() const { return pass_ != nullptr; }

  // Painter operations.
  void begin(unsigned mode) override;
  void end() override;
  void vertex(double x, double y) override;
  void load_matrix(const Matrix4& m) override;
  void scale(float x, float y, float z) override;
  void colour(unsigned packed) override;
  void text(const char* text, float x, float y, float z) override;

  const Matrix4& matrix() const { return matrix_; }
  // `p` through the current matrix into viewer pixels, with the bits of
  // Matrix4::transform.
  Vector2 to_viewer(Vector2 p) const;
  unsigned current_colour() const { return colour_; }

  // Geometry drawn from now on in an event pass is recorded into `shape`
  // (null: stop).
  void record_into(Handle* shape) { recording_ = drawing() ? nullptr : shape; }
  // Draws a handle marker at `p` (viewer pixels) in the current colour.
  void marker(Vector2 p, Marker style);

  // Draws every pass collected since the last draw() into the current
  // OpenGL context and empties them. The context's projection must map
  // viewer pixels (see Viewer::draw).
  void draw();

 private:
  void rect(float x0, float y0, float x1, float y1);
  void line(Vector2 a, Vector2 b);
  void triangle(Vector2 a, Vector2 b, Vector2 c);
  void add_triangles(std::initializer_list<Vertex> corners);
  // Whether the box (viewer pixels, before the shift) lies wholly outside
  // the viewport, or wholly inside it.
  bool outside(float x0, float y0, float x1, float y1) const;
  bool inside(float x0, float y0, float x1, float y1) const;
  void draw_plain(Pass& pass);

  bool plain_ = false;
  Matrix4 matrix_ = Matrix4::identity();
  unsigned colour_ = 0;
  uint32_t rgba_ = 0xff000000u;
  unsigned mode_ = 0;
  bool open_ = false;
  std::vector<Vector2> primitive_;  // the vertices since begin, in viewer pixels
  Handle* recording_ = nullptr;
  Pass passes_[kPasses];
  Pass* pass_ = nullptr;  // the drawing pass being collected
  float width_ = 0.0f, height_ = 0.0f;
  std::unique_ptr<PainterGl> gl_;
};

}  // namespace Zy::Host
