// SPDX-License-Identifier: Apache-2.0
// The shown node's panel and when it opens again.
#include "shown_panel.h"

#include "Zy/Host/HostKnobs.h"

namespace morvane {

void ShownPanel::show(Zy::Host::Node* node) {
  node_ = node;
  if (!node_) return;
  node_->show_panel();
  shown_values_ = values();
}

bool ShownPanel::refresh() {
  if (!node_ || values() == shown_values_) return false;
  show(node_);
  return true;
}

std::vector<std::string> ShownPanel::values() const {
  std::vector<std::string> texts;
  // The plug-in's own knobs (the curves) change with every edit and are
  // none of the panel's settings.
  for (Zy::Image::Knob* knob : node_->knobs())
    if (const auto* host = dynamic_cast<const Zy::Host::HostKnob*>(knob);
        host && host->holds_value())
      texts.push_back(Zy::Host::knob_script_text(*knob));
  return texts;
}

}  // namespace morvane
