// SPDX-License-Identifier: Apache-2.0
// The line under the frame bar of `morvane view` that says what the pane
// shows: the node and its image size, the zoom, which channels show (a
// menu; the R, G, B, A and Y keys), and the pixel under the pointer: its
// position in full-size image pixels (origin bottom-left) and the RGBA
// values of the exact image there. A new readout is also printed on stdout
// as "readout X Y R G B A" for scripts and tests.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "Zy/Host/Viewer.h"
#include "view_widget_log.h"

namespace morvane {

// The exact image's pixel under an image position.
struct PixelReadout {
  int x = 0, y = 0;  // full-size image pixels
  std::array<float, 4> rgba{};
  bool operator==(const PixelReadout& o) const { return x == o.x && y == o.y && rgba == o.rgba; }
};

// The pixel of the viewer's image at image position `at` (full-size
// pixels), or none outside the image.
std::optional<PixelReadout> read_pixel(const Zy::Host::Viewer& viewer, Zy::Image::Vector2 at);

// The channels a key shows: R, G, B, A and Y (luminance) show theirs, or
// the colour again when they show already; none for other keys.
std::optional<Zy::Host::ShownChannels> channels_for_key(int glfw_key,
                                                        Zy::Host::ShownChannels shown);

class ViewPaneBar {
 public:
  explicit ViewPaneBar(WidgetLog& widgets) : widgets_(widgets) {}
  // Draws the line into the current ImGui window; `width` and `height` are
  // the node's image size (0: unknown), `readout` the pixel under the
  // pointer.
  void draw(Zy::Host::Viewer& viewer, const std::string& node, int width, int height,
            const std::optional<PixelReadout>& readout);

 private:
  WidgetLog& widgets_;
  std::optional<PixelReadout> printed_;
};

}  // namespace morvane
