// SPDX-License-Identifier: Apache-2.0
// The painter's OpenGL side: client-array drawing, the point-marker shader
// and the pass buffers.
#include "painter_gl.h"

// OpenGL is called as ::glName: the plug-in API's drawing layer of the same
// names (Zy/Image/GL.h) is visible in this namespace.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace Zy::Host {

namespace {

using Vertex = GlPainter::Vertex;

constexpr GLuint kStyleAttribute = 1;

// A marker is a square point of 5 or 7 pixels centred on a pixel centre, so
// it covers the pixels the triangles of the plain way cover. An outline
// keeps the pixels whose centres are within one pixel of the square's edge:
// across the point, gl_PointCoord * 7 puts them below 1 or above 6.
const char* const kVertexShader = R"(#version 120
attribute float style;  // GlPainter::Marker: Position, Selectable, Selected
varying float outline;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  gl_FrontColor = gl_Color;
  gl_PointSize = style < 0.5 ? 5.0 : 7.0;
  outline = style > 0.5 && style < 1.5 ? 1.0 : 0.0;
}
)";
const char* const kFragmentShader = R"(#version 120
varying float outline;
void main() {
  vec2 c = gl_PointCoord * 7.0;
  if (outline > 0.5 && min(c.x, c.y) > 1.0 && max(c.x, c.y) < 6.0) discard;
  gl_FragColor = gl_Color;
}
)";

GLuint compile(GLenum type, const char* source) {
  const GLuint shader = ::glCreateShader(type);
  ::glShaderSource(shader, 1, &source, nullptr);
  ::glCompileShader(shader);
  GLint ok = GL_FALSE;
  ::glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  ::glDeleteShader(shader);
  return 0;
}

// The marker program, or 0 where the context lacks what the fast way needs:
// OpenGL 2.0 (buffer objects, shaders), GLSL 1.20 and points of 7 pixels.
GLuint marker_program() {
  const auto* version = reinterpret_cast<const char*>(::glGetString(GL_VERSION));
  if (!version || std::atoi(version) < 2) return 0;
  GLfloat sizes[2] = {0.0f, 0.0f};
  ::glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, sizes);
  if (sizes[1] < 7.0f) return 0;
  const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  GLuint program = 0;
  if (vertex && fragment) {
    program = ::glCreateProgram();
    ::glAttachShader(program, vertex);
    ::glAttachShader(program, fragment);
    ::glBindAttribLocation(program, kStyleAttribute, "style");
    ::glLinkProgram(program);
    GLint ok = GL_FALSE;
    ::glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) ::glDeleteProgram(program), program = 0;
  }
  // Flagged for deletion: they go with the program.
  if (vertex) ::glDeleteShader(vertex);
  if (fragment) ::glDeleteShader(fragment);
  return program;
}

// Vertex and colour pointers into client memory, or (with `at` null) into
// the bound buffer from its start.
void point_at(const Vertex* at) {
  auto address = [at](size_t offset) -> const void* {
    if (at) return reinterpret_cast<const char*>(at) + offset;
    return reinterpret_cast<const void*>(offset);  // an offset into the buffer
  };
  ::glVertexPointer(2, GL_FLOAT, sizeof(Vertex), address(offsetof(Vertex, x)));
  ::glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), address(offsetof(Vertex, rgba)));
}

// The client arrays, on for the life of the scope.
class ArraysOn {
 public:
  ArraysOn() {
    ::glEnableClientState(GL_VERTEX_ARRAY);
    ::glEnableClientState(GL_COLOR_ARRAY);
  }
  ~ArraysOn() {
    ::glDisableClientState(GL_COLOR_ARRAY);
    ::glDisableClientState(GL_VERTEX_ARRAY);
  }
  ArraysOn(const ArraysOn&) = delete;
  ArraysOn& operator=(const ArraysOn&) = delete;
};

// The marker shader and its state, on for the life of the scope.
class MarkersOn {
 public:
  explicit MarkersOn(GLuint program) {
    ::glGetIntegerv(GL_CURRENT_PROGRAM, &previous_);
    ::glUseProgram(program);
    ::glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    // gl_PointCoord is defined for point sprites only in a compatibility context.
    ::glEnable(GL_POINT_SPRITE);
    ::glEnableVertexAttribArray(kStyleAttribute);
  }
  ~MarkersOn() {
    ::glDisableVertexAttribArray(kStyleAttribute);
    ::glDisable(GL_POINT_SPRITE);
    ::glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
    ::glUseProgram(static_cast<GLuint>(previous_));
  }
  MarkersOn(const MarkersOn&) = delete;
  MarkersOn& operator=(const MarkersOn&) = delete;

 private:
  GLint previous_ = 0;
};

// The modelview matrix shifted by the pass's shift for the life of the scope.
class Shifted {
 public:
  explicit Shifted(Vector2 shift) {
    ::glMatrixMode(GL_MODELVIEW);
    ::glPushMatrix();
    ::glLoadIdentity();
    ::glTranslatef(shift.x, shift.y, 0.0f);
  }
  ~Shifted() {
    ::glMatrixMode(GL_MODELVIEW);
    ::glPopMatrix();
  }
  Shifted(const Shifted&) = delete;
  Shifted& operator=(const Shifted&) = delete;
};

GLsizei count_of(size_t n) {
  return static_cast<GLsizei>(n);
}

}  // namespace

PainterGl::PainterGl() : program_(marker_program()) {}

PainterGl::~PainterGl() {
  if (program_) ::glDeleteProgram(program_);
  for (auto& pass : buffers_)
    for (Buffer& b : pass)
      if (b.name) ::glDeleteBuffers(1, &b.name);
}

void PainterGl::draw_plain(const GlPainter::Pass& pass) {
  const Shifted shifted(pass.shift);
  const ArraysOn arrays;
  auto draw = [](const std::vector<Vertex>& batch, GLenum mode) {
    if (batch.empty()) return;
    point_at(batch.data());
    ::glDrawArrays(mode, 0, count_of(batch.size()));
  };
  // Markers and text go over the lines they label.
  draw(pass.lines, GL_LINES);
  draw(pass.triangles, GL_TRIANGLES);
  draw(pass.points, GL_POINTS);
}

void PainterGl::upload(int index, Batch batch, std::vector<Vertex>& vertices) {
  Buffer& b = buffers_[index][batch];
  if (vertices.empty()) return;
  if (!b.name) ::glGenBuffers(1, &b.name);
  const bool same =
      b.uploaded.size() == vertices.size() &&
      std::memcmp(b.uploaded.data(), vertices.data(), vertices.size() * sizeof(Vertex)) == 0;
  if (same) return;
  ::glBindBuffer(GL_ARRAY_BUFFER, b.name);
  ::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                 vertices.data(), GL_STATIC_DRAW);
  b.uploaded.swap(vertices);
}

void PainterGl::draw(int index, GlPainter::Pass& pass, const PassSkip& skip) {
  const size_t lines = pass.lines.size(), triangles = pass.triangles.size(),
               markers = pass.markers.size(), points = pass.points.size();
  upload(index, kLines, pass.lines);
  upload(index, kTriangles, pass.triangles);
  upload(index, kMarkers, pass.markers);
  upload(index, kPoints, pass.points);
  const Shifted shifted(pass.shift);
  const ArraysOn arrays;
  auto draw = [&](Batch batch, GLenum mode, size_t first, size_t end) {
    if (first >= end) return;
    ::glBindBuffer(GL_ARRAY_BUFFER, buffers_[index][batch].name);
    point_at(nullptr);
    ::glDrawArrays(mode, static_cast<GLint>(first), count_of(end - first));
  };
  draw(kLines, GL_LINES, skip.lines, lines);
  for (const GlPainter::Pass::Run& run : pass.runs) {
    const size_t end = run.first + run.count;
    if (!run.markers) {
      draw(kTriangles, GL_TRIANGLES, std::max(run.first, skip.triangles), std::min(end, triangles));
      continue;
    }
    if (std::max(run.first, skip.markers) >= std::min(end, markers)) continue;
    const MarkersOn on(program_);
    ::glBindBuffer(GL_ARRAY_BUFFER, buffers_[index][kMarkers].name);
    ::glVertexAttribPointer(kStyleAttribute, 1, GL_UNSIGNED_INT, GL_FALSE, sizeof(Vertex),
                            reinterpret_cast<const void*>(offsetof(Vertex, style)));
    draw(kMarkers, GL_POINTS, std::max(run.first, skip.markers), std::min(end, markers));
  }
  draw(kPoints, GL_POINTS, skip.points, points);
  ::glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace Zy::Host
