// SPDX-License-Identifier: Apache-2.0
// The context menu of `morvane view`: the Viewer asks for a choice in the
// middle of a press, so the menu runs its own frames (drawing the window as
// it was, with the menu over it at the pointer) until an item is chosen or
// the menu is dismissed (a click elsewhere, Escape). An item's shortcut key
// chooses it while the menu is open. With a shortcut armed, the item with
// that shortcut is chosen without showing the menu (the Delete key over a
// point).
#pragma once

#include "Zy/Image/Menu.h"
#include "view_widget_log.h"
#include "view_window.h"

namespace morvane {

class ViewMenu {
 public:
  ViewMenu(ViewWindow& window, WidgetLog& widgets) : window_(window), widgets_(widgets) {}

  // Shows `menu` at window position (x, y); answers the chosen item's id or
  // 0. Prints "menu open" and the items' rectangles ("widget menu:LABEL").
  int choose(const Zy::Image::Menu& menu, float x, float y);
  // The next choose() answers the item whose shortcut is `key` (0: none).
  void arm_shortcut(int key) { shortcut_ = key; }

 private:
  int choose_shortcut(const Zy::Image::Menu& menu);

  ViewWindow& window_;
  WidgetLog& widgets_;
  int shortcut_ = 0;
};

}  // namespace morvane
