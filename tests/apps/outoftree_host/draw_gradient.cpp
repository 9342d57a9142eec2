// SPDX-License-Identifier: Apache-2.0
// Draws the host's 4 x 2 Gradient node in the host's viewer offscreen, one
// picture pixel per image pixel, and prints every drawn pixel as
// "X Y RED GREEN BLUE" (8-bit), one a line, bottom row first.
#include <cstdio>

#include "Zy/Host/Graph.h"
#include "Zy/Host/OffscreenGL.h"
#include "Zy/Host/Viewer.h"

int main() {
  try {
    Zy::Host::Graph graph(
        Zy::Host::parse_script("Gradient { name G width 4 height 2 }\n", "gradient.zy"));
    Zy::Host::Viewer viewer;
    viewer.set_node(graph.find("G"));
    viewer.set_size(4, 2);
    viewer.set_view(1.0f, Zy::Image::Vector2(0.0f, 0.0f));
    viewer.render_images();
    Zy::Host::OffscreenGL gl(viewer.width(), viewer.height());
    viewer.draw();
    const auto rgba = gl.read_rgba();
    for (int y = 0; y < gl.height(); ++y)
      for (int x = 0; x < gl.width(); ++x) {
        const size_t k = (static_cast<size_t>(y) * static_cast<size_t>(gl.width()) + x) * 4;
        std::printf("%d %d %d %d %d\n", x, y, rgba[k], rgba[k + 1], rgba[k + 2]);
      }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "draw_gradient: %s\n", e.what());
    return 1;
  }
}
