// SPDX-License-Identifier: Apache-2.0
// The immediate-mode drawing calls a plug-in makes in its viewer handles, and
// the drawing helpers built on them. They go to the painter the host's viewer
// installs for the pass or event it is running: it draws them with OpenGL and
// records the shapes of handles for picking. With no painter installed they
// draw nothing. A plug-in includes this header instead of the system's GL
// header and links nothing but the SDK.
//
// Colours are packed 32-bit words, red in the top byte: 0xRRGGBB00.
#pragma once

namespace Zy::Image {

struct Matrix4;

// Primitive modes of glBegin, with OpenGL's numbers.
enum GLPrimitive : unsigned {
  GL_POINTS_MODE = 0,
  GL_LINES_MODE = 1,
  GL_LINE_LOOP_MODE = 2,
  GL_LINE_STRIP_MODE = 3,
  GL_TRIANGLE_FAN_MODE = 6,
};

void glBegin(unsigned mode);
void glEnd();
void glVertex2f(float x, float y);
void glVertex2d(double x, double y);
// Replaces the current model-view matrix (16 floats, column-major).
void glLoadMatrixf(const float* m);
// Multiplies a scaling into the current model-view matrix.
void glScalef(float x, float y, float z);

// Sets the current colour; handles registered afterwards are drawn in it.
void glColor(unsigned packed);
// Draws `text` with its baseline starting at (x, y, z), in the current
// colour, at a fixed size on screen whatever the matrix's scale.
void gl_text(const char* text, float x, float y, float z = 0.0f);
// Adds the vertices of the cubic Bezier curve P0..P3 to the current
// primitive, P0 excluded (the caller has given it), dense enough that the
// chords stay within a quarter of a viewer pixel at `zoom`.
void gl_bezierf(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                float zoom);
// Draws a circle of `diameter` around (x, y, z): an outline, or a filled disc
// when `filled`; `start_degrees` and `turns` give the arc (0 and 1: the whole
// circle).
void gl_circlef(float x, float y, float z, float diameter, float start_degrees, bool filled,
                float turns);

// What the host's viewer implements to receive the calls above. One painter
// is current per thread, as an OpenGL context is.
class Painter {
 public:
  virtual ~Painter() = default;
  virtual void begin(unsigned mode) = 0;
  virtual void end() = 0;
  virtual void vertex(double x, double y) = 0;
  virtual void load_matrix(const Matrix4& m) = 0;
  virtual void scale(float x, float y, float z) = 0;
  virtual void colour(unsigned packed) = 0;
  virtual void text(const char* text, float x, float y, float z) = 0;

  // The painter of this thread, or null.
  static Painter* current();
  // Installs `painter` for the life of the scope, then restores the previous one.
  class Scope {
   public:
    explicit Scope(Painter* painter);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Painter* previous_;
  };
};

}  // namespace Zy::Image
