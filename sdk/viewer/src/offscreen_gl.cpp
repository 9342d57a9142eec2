// SPDX-License-Identifier: Apache-2.0
// The surfaceless EGL context and its framebuffer object.
#include "Zy/Host/OffscreenGL.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "Zy/Image/Error.h"

namespace Zy::Host {

namespace {

[[noreturn]] void fail(const std::string& step) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
  throw Image::Error("Offscreen OpenGL: " + step + " failed (EGL error " + code + ").");
}

// The surfaceless platform needs no display server; EGL_DEFAULT_DISPLAY would
// look for one and fail on a machine without.
EGLDisplay surfaceless_display() {
  auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_platform_display) fail("finding eglGetPlatformDisplayEXT");
  EGLDisplay display =
      get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) fail("opening Mesa's surfaceless EGL display");
  return display;
}

}  // namespace

OffscreenGL::OffscreenGL(int width, int height) {
  EGLDisplay display = surfaceless_display();
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) fail("eglInitialize");
  display_ = display;
  try {
    if (!eglBindAPI(EGL_OPENGL_API)) fail("binding the OpenGL API");
    // Surface type 0: the context draws into framebuffer objects only.
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                        EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(display, config_attributes, &config, 1, &configs) || configs < 1)
      fail("choosing an OpenGL configuration");
    // No version asked: EGL then gives the compatibility profile, in which
    // immediate mode exists.
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) fail("creating an OpenGL context");
    context_ = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
      fail("making the context current without a surface");
    resize(width, height);
  } catch (...) {
    if (context_) eglDestroyContext(display, static_cast<EGLContext>(context_));
    eglTerminate(display);
    throw;
  }
}

OffscreenGL::~OffscreenGL() {
  auto display = static_cast<EGLDisplay>(display_);
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_));
  if (framebuffer_) ::glDeleteFramebuffers(1, &framebuffer_);
  if (colour_buffer_) ::glDeleteRenderbuffers(1, &colour_buffer_);
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, static_cast<EGLContext>(context_));
  // The display stays initialised: an EGL display is one per process and
  // may serve another context, and terminating it unloads Mesa's driver,
  // which loses track of memory of its own (a leak LeakSanitizer reports).
  eglReleaseThread();
}

void OffscreenGL::make_current() {
  if (!eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                      static_cast<EGLContext>(context_)))
    fail("making the context current");
  ::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void OffscreenGL::resize(int width, int height) {
  GLint largest = 0;
  ::glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
  if (width < 1 || height < 1 || width > largest || height > largest)
    throw Image::Error("Offscreen OpenGL: a framebuffer of " + std::to_string(width) + " x " +
                       std::to_string(height) + " pixels cannot be made; each side must be 1 to " +
                       std::to_string(largest) + ".");
  width_ = width;
  height_ = height;
  make_framebuffer();
}

void OffscreenGL::make_framebuffer() {
  if (!framebuffer_) ::glGenFramebuffers(1, &framebuffer_);
  if (!colour_buffer_) ::glGenRenderbuffers(1, &colour_buffer_);
  ::glBindRenderbuffer(GL_RENDERBUFFER, colour_buffer_);
  // sRGB codes, as a display holds them: the preview blends in linear light.
  ::glRenderbufferStorage(GL_RENDERBUFFER, GL_SRGB8_ALPHA8, width_, height_);
  ::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  ::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              colour_buffer_);
  const GLenum status = ::glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE)
    throw Image::Error("Offscreen OpenGL: the " + std::to_string(width_) + " x " +
                       std::to_string(height_) + " framebuffer is incomplete (status 0x" +
                       std::to_string(status) + ").");
  ::glViewport(0, 0, width_, height_);
}

std::vector<uint8_t> OffscreenGL::read_rgba() const {
  std::vector<uint8_t> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
  ::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  ::glPixelStorei(GL_PACK_ALIGNMENT, 1);
  ::glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

}  // namespace Zy::Host
