// SPDX-License-Identifier: Apache-2.0
// View control and drawing of the viewer pane.
#include "view_pane.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace morvane {

ViewPane::ViewPane() = default;

ViewPane::~ViewPane() {
  if (texture_) glDeleteTextures(1, &texture_);
}

void ViewPane::place(int x, int y, int w, int h, int window_height) {
  x_ = x, y_ = y, w_ = std::max(w, 1), h_ = std::max(h, 1), window_h_ = window_height;
}

bool ViewPane::contains(double window_x, double window_y) const {
  return window_x >= x_ && window_x < x_ + w_ && window_y >= y_ && window_y < y_ + h_;
}

void ViewPane::zoom_about(float factor, float viewer_x, float viewer_y) {
  const float zoom = std::clamp(zoom_ * factor, 1.0f / 64, 64.0f);
  // The image point under the pointer stays under it.
  pan_x_ = viewer_x - (viewer_x - pan_x_) * zoom / zoom_;
  pan_y_ = viewer_y - (viewer_y - pan_y_) * zoom / zoom_;
  zoom_ = zoom;
}

void ViewPane::pan_by(float dx, float dy) {
  pan_x_ += dx, pan_y_ += dy;
}

void ViewPane::fit(int width, int height) {
  if (width <= 0 || height <= 0) return;
  zoom_ = std::min(static_cast<float>(w_) / width, static_cast<float>(h_) / height) * 0.95f;
  pan_x_ = std::round((w_ - width * zoom_) / 2);
  pan_y_ = std::round((h_ - height * zoom_) / 2);
}

float ViewPane::proxy() const {
  if (zoom_ >= 1.0f) return 1.0f;
  return std::max(std::exp2(std::ceil(std::log2(zoom_))), 1.0f / 64);
}

void ViewPane::show_image(const PaneRenderResult& result) {
  const auto& image = result.image;
  if (image.box().w() <= 0 || image.box().h() <= 0) return;
  if (!texture_) glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  const GLenum format = image.channel_count() == 4 ? GL_RGBA : GL_RGB;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.box().w(), image.box().h(), 0, format, GL_FLOAT,
               image.pixel(image.box().x(), image.box().y()));
  image_x_ = image.box().x(), image_y_ = image.box().y();
  image_w_ = image.box().w(), image_h_ = image.box().h();
  image_proxy_ = result.proxy;
}

void ViewPane::draw() {
  glViewport(x_, window_h_ - y_ - h_, w_, h_);
  glScissor(x_, window_h_ - y_ - h_, w_, h_);
  glEnable(GL_SCISSOR_TEST);
  glClearColor(0.16f, 0.16f, 0.16f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w_, 0, h_, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (texture_) {
    const float scale = zoom_ / image_proxy_;
    const float x0 = pan_x_ + image_x_ * scale, y0 = pan_y_ + image_y_ * scale;
    const float x1 = x0 + image_w_ * scale, y1 = y0 + image_h_ * scale;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(x0, y0);
    glTexCoord2f(1, 0), glVertex2f(x1, y0);
    glTexCoord2f(1, 1), glVertex2f(x1, y1);
    glTexCoord2f(0, 1), glVertex2f(x0, y1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
  }
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace morvane
