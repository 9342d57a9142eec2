// SPDX-License-Identifier: Apache-2.0
// A context menu a plug-in builds once and hands to ViewerContext::menu,
// which shows it and reports the chosen item's id.
#pragma once

#include <string>
#include <vector>

namespace Zy::Image {

class Menu {
 public:
  struct Item {
    std::string label;  // a backslash escapes the next character ("open\/close")
    int shortcut = 0;   // a key code of ViewerContext (e.g. DeleteKey), 0 for none
    int id = 0;         // what ViewerContext::menu reports when the item is chosen
  };

  // Appends an item.
  void add(const char* label, int shortcut, int id) {
    items_.push_back(Item{label ? label : "", shortcut, id});
  }
  const std::vector<Item>& items() const { return items_; }
  // The label as a person reads it: backslash escapes removed.
  static std::string display_label(const std::string& label);

 private:
  std::vector<Item> items_;
};

}  // namespace Zy::Image
