// SPDX-License-Identifier: Apache-2.0
// The context menu of `morvane view`: the Viewer asks for a choice in the
// middle of a press, so the menu runs its own frames (drawing the window as
// it was, with the menu over it at the pointer) until an item is chosen or
// the menu is dismissed (a click elsewhere, Escape). An item's shortcut key
// chooses it while the menu is open; outside it, the Viewer chooses the item
// of the Delete key itself, without asking.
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

 private:
  ViewWindow& window_;
  WidgetLog& widgets_;
};

}  // namespace morvane
