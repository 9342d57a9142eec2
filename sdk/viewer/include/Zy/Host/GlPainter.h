// SPDX-License-Identifier: Apache-2.0
// The host's painter: receives the immediate-mode calls of knobs (Zy/Image/GL.h),
// transforms every vertex by the current model-view matrix into viewer pixels
// and
//   - in a drawing pass, collects lines, filled triangles, text and handle
//     markers in batches that flush() draws with OpenGL (client arrays, so it
//     works in any OpenGL 1.1 or later compatibility context);
//   - while a shape handle is open, records the same geometry into that
//     handle for picking.
// In event passes nothing is drawn and only shapes are recorded, so events
// need no OpenGL context.
#pragma once

#include <cstdint>
#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Host/HandleRegistry.h"
#include "Zy/Image/GL.h"
#include "Zy/Image/Matrix4.h"

namespace Zy::Host {

class GlPainter : public Painter {
 public:
  // How the host marks a point handle (centred on it, in viewer pixels).
  enum class Marker {
    Position,    // POSITION handles: a filled 5 x 5 square
    Selectable,  // unselected SELECTABLE handles: a 7 x 7 square outline
    Selected,    // selected SELECTABLE handles: a filled 7 x 7 square
  };
  // Text is drawn with a built-in bitmap font at this many viewer pixels per
  // font pixel; its glyphs are 7 font pixels high above the baseline.
  static constexpr int kTextScale = 2;

  // Starts a pass: `drawing` says whether anything is collected for flush().
  // The matrix becomes `matrix` and the colour black.
  void begin_pass(bool drawing, const Matrix4& matrix);
  bool drawing() const { return drawing_; }

  // Painter operations.
  void begin(unsigned mode) override;
  void end() override;
  void vertex(double x, double y) override;
  void load_matrix(const Matrix4& m) override;
  void scale(float x, float y, float z) override;
  void colour(unsigned packed) override;
  void text(const char* text, float x, float y, float z) override;

  const Matrix4& matrix() const { return matrix_; }
  unsigned current_colour() const { return colour_; }

  // Geometry drawn from now on is also recorded into `shape` (null: stop).
  void record_into(Handle* shape) { recording_ = shape; }
  // Draws a handle marker at `p` (viewer pixels) in the current colour.
  void marker(Vector2 p, Marker style);

  // Draws what the pass collected, shifted by (dx, dy) viewer pixels, into
  // the current OpenGL context, and empties the batches. The context's
  // projection must map viewer pixels (see Viewer::draw).
  void flush(float dx, float dy);

 private:
  struct Vertex {
    float x, y;
    uint32_t rgba;  // bytes in memory order r, g, b, a
  };
  void rect(float x0, float y0, float x1, float y1);
  void line(Vector2 a, Vector2 b);
  void triangle(Vector2 a, Vector2 b, Vector2 c);

  bool drawing_ = false;
  Matrix4 matrix_ = Matrix4::identity();
  unsigned colour_ = 0;
  uint32_t rgba_ = 0xff000000u;
  unsigned mode_ = 0;
  bool open_ = false;
  std::vector<Vector2> primitive_;  // the vertices since begin, in viewer pixels
  Handle* recording_ = nullptr;
  std::vector<Vertex> lines_;
  std::vector<Vertex> triangles_;
  std::vector<Vertex> points_;
};

}  // namespace Zy::Host
