// SPDX-License-Identifier: Apache-2.0
// How the painter's collected passes reach OpenGL: the plain way (client
// arrays, markers as triangles) and the fast way, with the shader that draws
// a marker as one point and a buffer object per pass and batch that keeps
// the vertices last uploaded.
#pragma once

#include <cstddef>
#include <vector>

#include "Zy/Host/GlPainter.h"

namespace Zy::Host {

// How many leading vertices of each batch of a pass are not drawn.
struct PassSkip {
  size_t lines = 0, triangles = 0, markers = 0, points = 0;
};

class PainterGl {
 public:
  // Makes the shader in the current context. Without OpenGL 2.0, GLSL 1.20
  // or points of 7 pixels there is none, and only the plain way draws.
  PainterGl();
  ~PainterGl();
  PainterGl(const PainterGl&) = delete;
  PainterGl& operator=(const PainterGl&) = delete;

  bool available() const { return program_ != 0; }

  // Draws pass number `index` (its buffers) the fast way, leaving out what
  // `skip` says. The pass's vectors may be swapped with the buffers' copies.
  void draw(int index, GlPainter::Pass& pass, const PassSkip& skip);
  // Draws the pass from client arrays, markers having been made triangles.
  static void draw_plain(const GlPainter::Pass& pass);

 private:
  enum Batch { kLines, kTriangles, kMarkers, kPoints, kBatches };
  struct Buffer {
    unsigned name = 0;
    std::vector<GlPainter::Vertex> uploaded;  // what the buffer object holds
  };
  // Uploads `vertices` into the buffer of (pass, batch) unless it holds
  // them already; `vertices` may get the buffer's old copy.
  void upload(int index, Batch batch, std::vector<GlPainter::Vertex>& vertices);

  unsigned program_ = 0;
  Buffer buffers_[GlPainter::kPasses][kBatches];
};

}  // namespace Zy::Host
