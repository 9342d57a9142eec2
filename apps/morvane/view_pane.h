// SPDX-License-Identifier: Apache-2.0
// The viewer pane of `morvane view`: where in the window the image shows,
// at which zoom and pan, and the exact image the background render made.
// Window positions are pixels from the window's top-left corner; viewer
// pixels start at the pane's bottom-left corner.
#pragma once

#include "view_renderer.h"

namespace morvane {

class ViewPane {
 public:
  ViewPane();
  ~ViewPane();
  ViewPane(const ViewPane&) = delete;
  ViewPane& operator=(const ViewPane&) = delete;

  // The pane's rectangle in the window and the window's height.
  void place(int x, int y, int w, int h, int window_height);
  bool contains(double window_x, double window_y) const;
  int width() const { return w_; }
  int height() const { return h_; }
  // Viewer pixels of a window position.
  float viewer_x(double window_x) const { return static_cast<float>(window_x - x_); }
  float viewer_y(double window_y) const { return static_cast<float>(y_ + h_ - window_y); }
  float window_x(float viewer_x) const { return static_cast<float>(x_) + viewer_x; }
  float window_y(float viewer_y) const { return static_cast<float>(y_ + h_) - viewer_y; }

  // View control: viewer pixels per image pixel, and where the image's
  // bottom-left corner lies in viewer pixels.
  float zoom() const { return zoom_; }
  float pan_x() const { return pan_x_; }
  float pan_y() const { return pan_y_; }
  void zoom_about(float factor, float viewer_x, float viewer_y);
  void pan_by(float dx, float dy);
  // Fits an image of `width` x `height` full-size pixels into the pane.
  void fit(int width, int height);
  // The proxy scale the exact image is rendered at: the zoom, no larger than
  // 1, rounded up to a power of two so a small zoom step renders nothing anew.
  float proxy() const;

  void show_image(const PaneRenderResult& result);
  // Draws into the current OpenGL context's framebuffer.
  void draw();

 private:
  int x_ = 0, y_ = 0, w_ = 1, h_ = 1, window_h_ = 1;
  float zoom_ = 1.0f;
  float pan_x_ = 0.0f, pan_y_ = 0.0f;
  unsigned texture_ = 0;
  int image_x_ = 0, image_y_ = 0, image_w_ = 0, image_h_ = 0;
  float image_proxy_ = 1.0f;
};

}  // namespace morvane
