// SPDX-License-Identifier: Apache-2.0
// The viewer pane: placement, proxy choice and which image shows.
#include "view_pane.h"

#include <algorithm>
#include <cmath>

namespace morvane {

void ViewPane::place(int w, int h, int window_height) {
  window_h_ = window_height;
  w = std::max(w, 1), h = std::max(h, 1);
  if (w != viewer_.width() || h != viewer_.height()) viewer_.set_size(w, h);
}

bool ViewPane::contains(double window_x, double window_y) const {
  return window_x >= 0 && window_x < width() && window_y >= top() && window_y < window_h_;
}

float ViewPane::proxy() const {
  const float zoom = viewer_.view_zoom();
  if (!(zoom < 1.0f)) return 1.0f;
  return std::max(std::exp2(std::ceil(std::log2(zoom))), 1.0f / 64);
}

void ViewPane::show_exact(PaneRenderResult& result) {
  viewer_.set_image(std::move(result.image), result.proxy);
  if (result.input) viewer_.set_input_image(std::move(*result.input), result.input_area);
  viewer_.set_preview_shown(false);
}

void ViewPane::show_preview() {
  viewer_.set_preview_shown(true);
}

void ViewPane::draw() {
  viewer_.draw();
}

}  // namespace morvane
