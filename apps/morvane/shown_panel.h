// SPDX-License-Identifier: Apache-2.0
// The panel of the node a viewer shows, kept open as a window keeps it:
// the node hears that its panel opened (Node::show_panel) when it is first
// shown, and again whenever a value of its panel's own knobs changed since,
// by any road (the panel, a --set, an undo, an events line). A node may
// read some settings only then; the Morvane node sets there which curve
// knobs show their handles ("show", "show both curves") and whether edits
// set keys ("autokey"). `morvane view` and `morvane draw` share it, so a
// drawing shows and edits what the window does.
#pragma once

#include <string>
#include <vector>

#include "Zy/Host/Node.h"

namespace morvane {

class ShownPanel {
 public:
  // Opens the panel of `node` (null: none).
  void show(Zy::Host::Node* node);
  // Opens it again when a value of its knobs changed since it was last
  // opened; answers whether it did.
  bool refresh();

 private:
  // The script text of every host knob that holds a value, in order.
  std::vector<std::string> values() const;

  Zy::Host::Node* node_ = nullptr;
  std::vector<std::string> shown_values_;
};

}  // namespace morvane
