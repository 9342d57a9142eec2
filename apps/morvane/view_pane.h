// SPDX-License-Identifier: Apache-2.0
// The viewer pane of `morvane view`: the host's Viewer placed in the window,
// with the conversions between window positions (pixels from the window's
// top-left corner) and viewer pixels (from the pane's bottom-left corner),
// and what the pane shows: the exact image when it is up to date, the
// preview geometry over the last exact image while it is not.
//
// The Viewer draws over the viewport (0, 0, width, height), so the pane
// lies at the window's bottom-left corner.
#pragma once

#include <string>

#include "Zy/Host/Graph.h"
#include "Zy/Host/Viewer.h"
#include "view_renderer.h"

namespace morvane {

class ViewPane {
 public:
  Zy::Host::Viewer& viewer() { return viewer_; }
  const Zy::Host::Viewer& viewer() const { return viewer_; }

  // The pane's size; it lies at the bottom-left of a window `window_height` high.
  void place(int w, int h, int window_height);
  bool contains(double window_x, double window_y) const;
  int width() const { return viewer_.width(); }
  int height() const { return viewer_.height(); }
  int top() const { return window_h_ - viewer_.height(); }  // window pixels
  float viewer_x(double window_x) const { return static_cast<float>(window_x); }
  float viewer_y(double window_y) const { return static_cast<float>(window_h_ - window_y); }
  float window_x(float viewer_x) const { return viewer_x; }
  float window_y(float viewer_y) const { return static_cast<float>(window_h_) - viewer_y; }

  // The proxy scale the exact image is rendered at: the zoom, no larger than
  // 1, rounded up to a power of two so that a small zoom step renders
  // nothing anew.
  float proxy() const;

  // The preview textures a render brought, whether its image is still
  // wanted or not: each texture's source is the node of that name in
  // `graph` (the window's).
  void take_inputs(PaneRenderResult& result, Zy::Host::Graph& graph);
  // A render for the shown state arrived: its image shows, the preview not.
  void show_exact(PaneRenderResult& result);
  // The render for the shown state failed: no image shows (not the last
  // one, which is of another state), and the pane says why.
  void show_error(const std::string& error);
  // The knobs changed since the exact image: the preview shows over it.
  void show_preview();
  void draw();
  // Why the pane shows no image: the render's error, or what failed when
  // the viewer built the node's image; empty when nothing failed.
  std::string error() const;
  const std::string& render_error() const { return render_error_; }

 private:
  Zy::Host::Viewer viewer_;
  int window_h_ = 1;
  std::string render_error_;
};

}  // namespace morvane
