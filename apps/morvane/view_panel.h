// SPDX-License-Identifier: Apache-2.0
// The side panel of `morvane view`: the node list and every knob of the shown
// node as a widget (labels, tooltips, ranges, enumerations as menus, buttons,
// check boxes; curve knobs with their key frames). Edits go through the
// node as a user's edits do (Node::set_knob, Node::press), so each is one
// undo step and announces itself. Values shown are those of the shown frame;
// editing an animated value sets a key at that frame.
#pragma once

#include <array>
#include <map>
#include <string>

#include "view_document.h"
#include "view_widget_log.h"

namespace morvane {

class ViewPanel {
 public:
  ViewPanel(ViewDocument& document, WidgetLog& widgets) : document_(document), widgets_(widgets) {}

  // Draws the panel into the current ImGui window. Returns true when the
  // user changed something (a knob, a button, the shown node, the frame).
  bool draw();
  // The last knob error (a value the knob rejected), or empty.
  const std::string& error() const { return error_; }

 private:
  bool draw_node_list();
  bool draw_knob(Zy::Image::Knob& knob);
  bool draw_number(Zy::Image::Knob& knob);
  bool draw_curve_keys(Zy::Image::Knob& knob);
  // A button after a number that sets a key at the shown frame.
  bool draw_key_button(Zy::Image::Knob& knob);
  // Sets the knob from `text` as the user's edit; keeps the knob's message.
  bool set(Zy::Image::Knob& knob, const std::string& text);

  ViewDocument& document_;
  WidgetLog& widgets_;
  std::string error_;
  std::map<std::string, std::string> editing_;        // text fields being typed in
  std::map<std::string, std::array<float, 2>> held_;  // sliders being dragged
  bool row_open_ = false;                             // the last widget may share its line
};

}  // namespace morvane
