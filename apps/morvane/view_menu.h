// SPDX-License-Identifier: Apache-2.0
// The context menu of `morvane view`, drawn as a Dear ImGui popup in the
// window's own frames, over the live pane and panel. The Viewer asks for a
// choice in the middle of a press and needs the answer at once, so a press
// that opens a menu is answered "nothing chosen" (which changes nothing) and
// the menu is remembered; once the user chooses an item, the press is made
// again with that answer armed. An item's shortcut key chooses it while the
// menu is open; outside it, the Viewer chooses the item of the Delete key
// itself, without asking.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Zy/Image/Menu.h"
#include "view_widget_log.h"

namespace morvane {

class ViewMenu {
 public:
  explicit ViewMenu(WidgetLog& widgets) : widgets_(widgets) {}

  // The Viewer's menu chooser: the armed answer when there is one;
  // otherwise remembers `menu` to show at window position (x, y), prints
  // "menu open" and answers 0.
  int choose(const Zy::Image::Menu& menu, float x, float y);
  // Whether a menu is shown and waits for the user.
  bool open() const { return shown_.has_value(); }
  // Draws the open menu in the current ImGui frame, with its items'
  // rectangles ("widget menu:LABEL"). Answers the chosen item's id once
  // the user chose one, 0 while nothing is chosen; when the menu closes
  // (chosen, Escape or a click elsewhere) it prints "menu closed ID" (0:
  // dismissed).
  int draw();
  // While it lives, choose() answers the item `item` without asking the
  // user.
  class Armed {
   public:
    Armed(ViewMenu& menu, int item) : menu_(menu) { menu_.armed_item_ = item; }
    ~Armed() { menu_.armed_item_ = 0; }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;

   private:
    ViewMenu& menu_;
  };

 private:
  struct Shown {
    std::vector<Zy::Image::Menu::Item> items;
    float x, y;
    bool placed = false;  // the popup was opened at its place
  };

  WidgetLog& widgets_;
  std::optional<Shown> shown_;
  int armed_item_ = 0;
};

}  // namespace morvane
