// SPDX-License-Identifier: Apache-2.0
// Printing the widgets' rectangles when they change.
#include "view_widget_log.h"

#include <imgui.h>

#include <cmath>
#include <ostream>

namespace morvane {

// Call it straight after the widget, before another ImGui item replaces the last one.
void WidgetLog::last_item(const std::string& name) {
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  record(name, min.x, min.y, max.x - min.x, max.y - min.y);
}

void WidgetLog::record(const std::string& name, float x, float y, float w, float h) {
  // Rounded to whole pixels before comparing, so a shift that rounds to the same numbers prints
  // nothing.
  const std::array<int, 4> rect{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                                static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
  // A new name is inserted here and printed below; a known one is printed only if its rectangle
  // differs.
  auto [place, added] = known_.try_emplace(name, rect);
  if (!added && place->second == rect) return;
  place->second = rect;
  out_ << "widget " << name << ' ' << rect[0] << ' ' << rect[1] << ' ' << rect[2] << ' ' << rect[3]
       << std::endl;
}

void WidgetLog::forget(const std::string& prefix) {
  // The map is sorted, so names sharing a prefix are neighbours: the loop starts at the first and
  // stops at the first name without it.
  for (auto it = known_.lower_bound(prefix); it != known_.end() && it->first.rfind(prefix, 0) == 0;)
    it = known_.erase(it);
}

}  // namespace morvane
