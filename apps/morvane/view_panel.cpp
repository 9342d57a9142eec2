// SPDX-License-Identifier: Apache-2.0
// The node list and the knob widgets of `morvane view`.
#include "view_panel.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <sstream>

#include "Zy/Host/HostKnobs.h"
#include "view_imgui_scopes.h"

namespace morvane {

using Zy::Host::HostKnob;
using Zy::Host::NumberKnob;
using Zy::Host::PanelKnob;
using Zy::Host::StringKnob;
using Zy::Image::Knob;

namespace {

// Six significant digits are kept, so a float such as 0.1f is written as "0.1", while 1234567
// becomes "1.23457e+06". Key frames pass through here as well as knob values. The longest result,
// with sign and three-digit exponent, fits well within the buffer.
std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// A label as the panel shows it: "@b;" (bold) dropped, blanks trimmed.
std::string shown_label(const std::string& label) {
  std::string text = label.rfind("@b;", 0) == 0 ? label.substr(3) : label;
  // A label of blanks alone has to leave early, since substr would throw on npos. Otherwise "@b;
  // Size " gives first 2 and last 5, hence the four letters "Size".
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The knob's text with value `index` set to `value` at `frame`: a constant
// stays a constant, an animated value gets (or replaces) a key there. With
// `key_all`, every value gets a key at `frame` holding its value there.
std::string text_with(const NumberKnob& knob, size_t index, double value, double frame,
                      bool key_all = false) {
  // The text covers every value of the knob, not just the edited one: with constants 3 and 4,
  // setting index 1 to 7 gives "3 7".
  std::ostringstream out;
  for (size_t i = 0; i < knob.count(); ++i) {
    const Zy::Host::AnimatedValue& v = knob.value(i);
    if (i) out << ' ';
    if (!v.animated() && !key_all) {
      out << number_text(i == index ? value : v.constant());
      continue;
    }
    std::vector<Zy::Host::ValueKey> keys = v.keys();
    if (i == index || key_all) {
      // `value` is reused here for the other values' own numbers, so with `key_all` the caller's
      // number survives only if `index` is 0, as draw_key_button passes it.
      if (i != index) value = v.at(frame);
      // Finds the first key at or after `frame`, which relies on the keys being in frame order;
      // inserting there keeps that order. With keys 1:0 and 10:5, setting 2 at frame 5 gives
      // "{keys 1 0 5 2 10 5}", and setting it at frame 10 replaces the 5 instead.
      auto at = std::find_if(keys.begin(), keys.end(),
                             [frame](const Zy::Host::ValueKey& k) { return k.frame >= frame; });
      if (at != keys.end() && at->frame == frame)
        at->value = value;
      else
        keys.insert(at, {frame, value});
    }
    out << "{keys";
    for (const auto& key : keys)
      out << ' ' << number_text(key.frame) << ' ' << number_text(key.value);
    out << '}';
  }
  return out.str();
}

}  // namespace

bool ViewPanel::draw() {
  bool changed = draw_node_list();
  ImGui::Separator();
  // The flag outlives the call, so it is reset here; otherwise the first knob could join a line
  // left open by the previous frame's last one.
  row_open_ = false;
  // Room on each line for the label and the key button after a value.
  const ImGuiItemWidthScope width(ImGui::GetContentRegionAvail().x * 0.5f);
  // The node is asked for after the list is drawn, so a click there shows the new node's knobs in
  // the same frame. `|=` still calls draw_knob once something has changed, where `||` would leave
  // the remaining knobs undrawn.
  for (Knob* knob : document_.node().knobs()) changed |= draw_knob(*knob);
  return changed;
}

bool ViewPanel::draw_node_list() {
  bool changed = false;
  ImGui::TextUnformatted("Nodes");
  for (const auto& node : document_.graph().nodes()) {
    const std::string label = node->name() + " (" + node->class_name() + ")";
    if (ImGui::Selectable(label.c_str(), node.get() == &document_.node())) {
      document_.show_node(*node);
      changed = true;
    }
    widgets_.last_item("node:" + node->name());
  }
  return changed;
}

// The result tells that the user made an edit, not that the knob took it: it is true for a refused
// text too, and then error_ holds the knob's own message or, without one, a general sentence.
bool ViewPanel::set(Knob& knob, const std::string& text) {
  const bool accepted = document_.node().set_knob(knob.name(), text);
  const auto* host = dynamic_cast<const HostKnob*>(&knob);
  if (!accepted)
    error_ = host && !host->error().empty()
                 ? host->error()
                 : "The knob " + knob.name() + " does not take \"" + text + "\".";
  return true;
}

bool ViewPanel::draw_knob(Knob& knob) {
  const auto* host = dynamic_cast<const HostKnob*>(&knob);
  // Knobs that are not host knobs have no kind to switch on; they show their key frames instead of
  // an editable value.
  if (!host) return draw_curve_keys(knob);
  const std::string label = shown_label(knob.label());
  // ImGui hides what follows "##" but still uses it to tell widgets apart, so two buttons with the
  // same label stay separate.
  const std::string id = "##" + knob.name();
  bool changed = false;
  bool in_row = false;  // whether the next widget may follow on this line
  switch (host->kind()) {
    case Zy::Image::Named_Knob:
      // Nothing is drawn and row_open_ stays as it was, so such a knob between two buttons does
      // not split their line.
      return false;
    case Zy::Image::Text_Knob: {
      const auto& text = static_cast<const PanelKnob*>(host)->text();
      // A bold label is a heading: it starts its own line and, as in_row stays false, the next
      // widget does not join it.
      if (knob.label().rfind("@b;", 0) == 0) {
        ImGui::Spacing();
        ImGui::TextColored(ImVec4(1.0f, 0.85f, 0.5f, 1.0f), "%s", label.c_str());
        break;
      }
      if (row_open_) ImGui::SameLine();
      ImGui::TextUnformatted((label.empty() ? shown_label(text) : label).c_str());
      in_row = true;
      break;
    }
    case Zy::Image::Button_Knob:
      if (row_open_) ImGui::SameLine();
      if (ImGui::Button((label + id).c_str())) {
        document_.node().press(knob.name());
        changed = true;
      }
      in_row = true;
      break;
    case Zy::Image::String_Knob:
    case Zy::Image::File_Knob: {
      // `text` is a local filled again in each frame, so what the user types is kept in editing_
      // while the field is active and takes precedence over the knob's value.
      const auto held = editing_.find(knob.name());
      std::string text =
          held != editing_.end() ? held->second : static_cast<const StringKnob*>(host)->value();
      ImGui::TextUnformatted(label.c_str());
      ImGui::SameLine();
      ImGui::InputText(id.c_str(), &text);
      if (ImGui::IsItemActive())
        editing_[knob.name()] = text;
      else
        editing_.erase(knob.name());
      // The knob is set once, when the field is left after an edit, not for each letter. `text` is
      // still valid although its entry in editing_ was just erased.
      if (ImGui::IsItemDeactivatedAfterEdit()) changed = set(knob, text);
      break;
    }
    default:
      // The tooltip test and the widget log refer to the item drawn last, so both must come before
      // the key button. That is why numbers return here rather than go through the shared ending
      // below.
      changed = draw_number(knob);
      if (!knob.tooltip().empty() && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", knob.tooltip().c_str());
      widgets_.last_item("knob:" + knob.name());
      changed |= draw_key_button(knob);
      row_open_ = false;
      return changed;
  }
  if (host->kind() != Zy::Image::Named_Knob && host->kind() != Zy::Image::Text_Knob &&
      !knob.tooltip().empty() && ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", knob.tooltip().c_str());
  if (!knob.name().empty()) widgets_.last_item("knob:" + knob.name());
  row_open_ = in_row;
  return changed;
}

bool ViewPanel::draw_number(Knob& knob) {
  const auto& number = static_cast<const NumberKnob&>(knob);
  const double frame = document_.frame();
  const std::string label = shown_label(knob.label().empty() ? knob.name() : knob.label());
  const std::string id = label + "##" + knob.name();
  // Only a knob with this flag has typed slider values held to its range; for others the range
  // just sets the ends of the slider.
  const bool clamped = knob.flags() & Knob::FORCE_RANGE;
  const float lo = static_cast<float>(knob.range_min()), hi = static_cast<float>(knob.range_max());
  switch (static_cast<const HostKnob&>(knob).kind()) {
    case Zy::Image::Bool_Knob: {
      bool on = number.stored_at(0, frame) != 0.0;
      if (ImGui::Checkbox(id.c_str(), &on)) return set(knob, text_with(number, 0, on, frame));
      return false;
    }
    case Zy::Image::Enumeration_Knob: {
      const std::vector<std::string> items = number.item_labels();
      const int current = static_cast<int>(number.stored_at(0, frame));
      bool changed = false;
      if (const ImGuiPopupScope combo(
              ImGuiPopupScope::Combo, id.c_str(),
              items.empty() ? "" : items[static_cast<size_t>(current)].c_str());
          combo) {
        for (size_t i = 0; i < items.size(); ++i) {
          // Picking the item that is already current is not an edit and sets nothing.
          if (ImGui::Selectable(items[i].c_str(), static_cast<int>(i) == current) &&
              static_cast<int>(i) != current)
            changed = set(knob, number.value(0).animated() ? text_with(number, 0, double(i), frame)
                                                           : items[i]);
          widgets_.last_item("item:" + knob.name() + ":" + items[i]);
        }
      }
      return changed;
    }
    case Zy::Image::Int_Knob: {
      int value = static_cast<int>(number.stored_at(0, frame));
      // Set on Enter or a step button, not at every typed digit.
      if (ImGui::InputInt(id.c_str(), &value, 1, 10, ImGuiInputTextFlags_EnterReturnsTrue))
        return set(knob, text_with(number, 0, value, frame));
      return false;
    }
    default: {  // float, or two doubles
      // At most two values are shown and edited; text_with still writes out the rest, so they are
      // not lost.
      const size_t count = std::min<size_t>(number.count(), 2);
      std::array<float, 2> shown{};
      for (size_t i = 0; i < count; ++i) shown[i] = static_cast<float>(number.stored_at(i, frame));
      // While a slider is held it shows what the user drags; the knob is set
      // when it is let go, so that one drag is one undo step.
      const auto held = held_.find(knob.name());
      std::array<float, 2> values = held != held_.end() ? held->second : shown;
      const ImGuiSliderFlags flags = clamped ? ImGuiSliderFlags_AlwaysClamp : 0;
      if (count == 2)
        ImGui::SliderFloat2(id.c_str(), values.data(), lo, hi, "%.3f", flags);
      else
        ImGui::SliderFloat(id.c_str(), values.data(), lo, hi, "%.3f", flags);
      // Nothing is set during the drag, only remembered for the next frame, so the function
      // reports no change until the slider is let go.
      if (ImGui::IsItemActive()) {
        held_[knob.name()] = values;
        return false;
      }
      held_.erase(knob.name());
      if (!ImGui::IsItemDeactivatedAfterEdit()) return false;
      bool changed = false;
      // Only a value that differs from the one shown is set: dragging the first of "1 5" to 2
      // makes the single edit "2 5".
      for (size_t i = 0; i < count; ++i)
        if (values[i] != shown[i]) changed = set(knob, text_with(number, i, values[i], frame));
      return changed;
    }
  }
}

bool ViewPanel::draw_key_button(Knob& knob) {
  const auto& number = static_cast<const NumberKnob&>(knob);
  const double frame = document_.frame();
  bool keyed = false;  // every value has a key at this frame
  // Stops at the first value without a key exactly at this frame, so `keyed` ends true only if the
  // last value was reached and has one. A knob with no values stays false.
  for (size_t i = 0; i < number.count(); ++i) {
    const auto& keys = number.value(i).keys();
    keyed = std::any_of(keys.begin(), keys.end(),
                        [frame](const Zy::Host::ValueKey& k) { return k.frame == frame; });
    if (!keyed) break;
  }
  ImGui::SameLine();
  bool pressed = false;
  {
    const ImGuiColourScope orange(keyed, ImGuiCol_Button, ImVec4(0.8f, 0.5f, 0.1f, 1.0f));
    pressed = ImGui::SmallButton(("key##" + knob.name()).c_str());
  }
  widgets_.last_item("key:" + knob.name());
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("Sets a key at this frame holding the value shown, which animates it.");
  if (!pressed) return false;
  // Index 0 gets its own value at this frame and `key_all` does the same for the others: constants
  // 3 and 4 at frame 5 become "{keys 5 3} {keys 5 4}". What the knob shows here does not change.
  return set(knob, text_with(number, 0, number.value(0).at(frame), frame, true));
}

bool ViewPanel::draw_curve_keys(Knob& knob) {
  // The set sorts the frames and drops duplicates, so each frame gets one button and the button
  // ids of this knob stay distinct.
  std::set<int> frames;
  knob.collect_key_frames(frames);
  ImGui::Text("%s keys:", knob.name().c_str());
  widgets_.last_item("knob:" + knob.name());
  bool changed = false;
  if (frames.empty()) {
    ImGui::SameLine();
    ImGui::TextDisabled("none");
  }
  for (int frame : frames) {
    ImGui::SameLine();
    const std::string label = std::to_string(frame) + "##" + knob.name();
    // The shown frame may be fractional, and then no button is highlighted: 5.5 matches neither 5
    // nor 6.
    const bool here = frame == document_.frame();
    {
      const ImGuiColourScope orange(here, ImGuiCol_Button, ImVec4(0.8f, 0.5f, 0.1f, 1.0f));
      if (ImGui::SmallButton(label.c_str())) {
        document_.set_frame(frame);
        changed = true;
      }
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Show frame %d", frame);
  }
  row_open_ = false;
  return changed;
}

}  // namespace morvane
