// SPDX-License-Identifier: Apache-2.0
// The viewer pane: placement, proxy choice and which image shows.
#include "view_pane.h"

#include <algorithm>
#include <cmath>

namespace morvane {

// Sizes the Viewer and switches it between exact image, preview and error. The window height
// stored here feeds contains() and the coordinate conversions, so placement must come before them.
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
  // Zoom 0.3 has log2 of about -1.74, rounded up to -1, giving 0.5. The floor of 1/64 also covers
  // zoom 0, whose logarithm is minus infinity.
  return std::max(std::exp2(std::ceil(std::log2(zoom))), 1.0f / 64);
}

void ViewPane::take_inputs(PaneRenderResult& result, Zy::Host::Graph& graph) {
  for (PreviewInput& input : result.inputs) {
    const Zy::Host::Node* node = graph.find(input.node);
    // Textures are matched by node name, so one whose node is gone from this graph, or has no Iop,
    // is dropped.
    const auto* source = node ? dynamic_cast<const Zy::Image::Iop*>(node->op()) : nullptr;
    if (source) viewer_.set_input_image(source, std::move(input.image), input.area);
  }
  result.inputs.clear();
}

void ViewPane::show_exact(PaneRenderResult& result) {
  render_error_.clear();
  viewer_.set_image(std::move(result.image), result.proxy);
  viewer_.set_preview_shown(false);
}

void ViewPane::show_error(const std::string& error) {
  render_error_ = error;
  // Clears the last image, which belongs to another state.
  viewer_.set_image(Zy::Image::ImagePlane());
  viewer_.set_preview_shown(true);
}

std::string ViewPane::error() const {
  return render_error_.empty() ? viewer_.image_error() : render_error_;
}

void ViewPane::show_preview() {
  viewer_.set_preview_shown(true);
}

void ViewPane::draw() {
  viewer_.draw();
}

}  // namespace morvane
