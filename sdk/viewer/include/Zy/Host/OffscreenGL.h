// SPDX-License-Identifier: Apache-2.0
// An OpenGL context that needs no display and no GPU: Mesa's surfaceless EGL
// platform with a compatibility-profile context (OpenGL 1.x immediate mode
// and client arrays work), drawing into a framebuffer object of a chosen size
// whose pixels can be read back: for host programs that draw without a
// window, and for tests.
//
// Making a display and a context costs tens of milliseconds, so a program
// makes one OffscreenGL and resizes its framebuffer as needed.
#pragma once

#include <cstdint>
#include <vector>

namespace Zy::Host {

class OffscreenGL {
 public:
  // Makes the display, the context and a `width` x `height` framebuffer, and
  // makes the context current on this thread. Throws Zy::Image::Error
  // naming the EGL or OpenGL step that failed.
  OffscreenGL(int width, int height);
  ~OffscreenGL();
  OffscreenGL(const OffscreenGL&) = delete;
  OffscreenGL& operator=(const OffscreenGL&) = delete;

  // Makes the context current on the calling thread with its framebuffer bound.
  void make_current();
  // Gives the framebuffer a new size; its contents are undefined afterwards.
  // Throws Zy::Image::Error for a size below 1 or above the largest
  // renderbuffer OpenGL supports.
  void resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  // The framebuffer's pixels as 8-bit RGBA, bottom row first (OpenGL's order).
  std::vector<uint8_t> read_rgba() const;

 private:
  void make_framebuffer();

  void* display_ = nullptr;  // EGLDisplay
  void* context_ = nullptr;  // EGLContext
  unsigned framebuffer_ = 0;
  unsigned colour_buffer_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace Zy::Host
