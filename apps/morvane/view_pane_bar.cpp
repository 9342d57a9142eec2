// SPDX-License-Identifier: Apache-2.0
// What the pane shows, in one line.
#include "view_pane_bar.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <iostream>

#include "view_imgui_scopes.h"

namespace morvane {

using Zy::Host::ShownChannels;

namespace {

// Lays out one row of ImGui items for the viewer: node, zoom, channel list and pixel values. The
// kChoices table serves both the list and the keyboard lookup, so labels and keys stay in step.
// Sampling is separate from drawing: read_pixel() produces the readout, and draw() receives it as
// an argument. The viewer is changed only when the user picks a channel entry.
struct ChannelChoice {
  ShownChannels channels;
  const char* label;
  int key;
};
// Key 0 marks an entry without a shortcut; the order here is the order in the list.
constexpr ChannelChoice kChoices[] = {
    {ShownChannels::Rgb, "RGB", 0},
    {ShownChannels::Red, "red (R)", GLFW_KEY_R},
    {ShownChannels::Green, "green (G)", GLFW_KEY_G},
    {ShownChannels::Blue, "blue (B)", GLFW_KEY_B},
    {ShownChannels::Alpha, "alpha (A)", GLFW_KEY_A},
    {ShownChannels::Luminance, "luminance (Y)", GLFW_KEY_Y},
};

const char* label_of(ShownChannels channels) {
  for (const ChannelChoice& c : kChoices)
    if (c.channels == channels) return c.label;
  return "";
}

std::string zoom_text(float zoom) {
  char text[32];
  // Rounds to a tenth of a percent: zoom 0.3333 becomes 333, then 33.3, shown as "zoom 33.3%".
  std::snprintf(text, sizeof text, "zoom %g%%", std::round(zoom * 1000.0f) / 10.0f);
  return text;
}

}  // namespace

std::optional<PixelReadout> read_pixel(const Zy::Host::Viewer& viewer, Zy::Image::Vector2 at) {
  const Zy::Image::ImagePlane& image = viewer.image();
  const float proxy = viewer.image_proxy();
  if (image.box().empty() || !(std::isfinite(at.x) && std::isfinite(at.y))) return std::nullopt;
  // The exact image may be rendered at a proxy scale: its pixel under the
  // full-size one.
  const double x = std::floor(at.x), y = std::floor(at.y);
  // At proxy 0.5, full-size pixel 101 reads proxy pixel 50. Flooring rather than truncating keeps
  // -1 at -1 (from -0.5) instead of moving it into pixel 0.
  const double px = std::floor(x * proxy), py = std::floor(y * proxy);
  const Zy::Image::Box& b = image.box();
  // Tested as doubles before the casts below, so a far-off position cannot overflow an int. The
  // right and top edges are exclusive.
  if (!(px >= b.x() && px < b.r() && py >= b.y() && py < b.t())) return std::nullopt;
  PixelReadout readout;
  readout.x = static_cast<int>(x), readout.y = static_cast<int>(y);
  const Zy::Image::Channel channels[4] = {Zy::Image::Chan_Red, Zy::Image::Chan_Green,
                                          Zy::Image::Chan_Blue, Zy::Image::Chan_Alpha};
  for (int c = 0; c < 4; ++c)
    readout.rgba[static_cast<size_t>(c)] =
        image.at(static_cast<int>(px), static_cast<int>(py), channels[c]);
  return readout;
}

std::optional<ShownChannels> channels_for_key(int glfw_key, ShownChannels shown) {
  // Pressing the key of the channel already shown goes back to RGB: R gives red, and R again gives
  // RGB. The c.key test keeps a key code of 0 from matching the RGB entry.
  for (const ChannelChoice& c : kChoices)
    if (c.key && c.key == glfw_key) return shown == c.channels ? ShownChannels::Rgb : c.channels;
  return std::nullopt;
}

void ViewPaneBar::draw(Zy::Host::Viewer& viewer, const std::string& node, int width, int height,
                       const std::optional<PixelReadout>& readout) {
  if (width > 0 && height > 0)
    ImGui::Text("%s  %d x %d", node.c_str(), width, height);
  else
    ImGui::Text("%s", node.c_str());
  widgets_.last_item("node-shown");
  ImGui::SameLine(0, 16);
  ImGui::TextUnformatted(zoom_text(viewer.view_zoom()).c_str());
  widgets_.last_item("zoom");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("1: 100%%, + and -: twice and half, F: fit");
  ImGui::SameLine(0, 16);
  ImGui::SetNextItemWidth(130);
  if (const ImGuiPopupScope combo(ImGuiPopupScope::Combo, "##channels",
                                  label_of(viewer.channels()));
      combo) {
    for (const ChannelChoice& c : kChoices) {
      if (ImGui::Selectable(c.label, c.channels == viewer.channels()))
        viewer.set_channels(c.channels);
      widgets_.last_item(std::string("channels:") + c.label);
    }
  }
  widgets_.last_item("channels");
  ImGui::SameLine(0, 16);
  if (readout) {
    ImGui::Text("x %d y %d   r %.4f g %.4f b %.4f a %.4f", readout->x, readout->y, readout->rgba[0],
                readout->rgba[1], readout->rgba[2], readout->rgba[3]);
  } else {
    ImGui::TextDisabled("(the pointer is off the image)");
  }
  widgets_.last_item("readout");
  // Prints only when the readout differs from the previous frame's, so a resting pointer does not
  // flood stdout. Nine significant digits are enough to recover a float exactly.
  if (readout && !(readout == printed_)) {
    char line[160];
    std::snprintf(line, sizeof line, "readout %d %d %.9g %.9g %.9g %.9g", readout->x, readout->y,
                  readout->rgba[0], readout->rgba[1], readout->rgba[2], readout->rgba[3]);
    std::cout << line << std::endl;
  }
  // Stored even when empty, so leaving the image and returning to the same pixel prints it again.
  printed_ = readout;
}

}  // namespace morvane
