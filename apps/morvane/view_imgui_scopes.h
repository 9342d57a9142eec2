// SPDX-License-Identifier: Apache-2.0
// Dear ImGui's begin/end pairs as scoped guards, so that an exception thrown
// while a window, popup, combo or pushed style is open (an edit the node
// refuses, say) still ends it and the next frame starts balanced.
#pragma once

#include <imgui.h>

namespace morvane {

// ImGui::Begin and ImGui::End, which is due whatever Begin answered.
class ImGuiWindowScope {
 public:
  ImGuiWindowScope(const char* name, ImGuiWindowFlags flags)
      : open_(ImGui::Begin(name, nullptr, flags)) {}
  ~ImGuiWindowScope() { ImGui::End(); }
  ImGuiWindowScope(const ImGuiWindowScope&) = delete;
  ImGuiWindowScope& operator=(const ImGuiWindowScope&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_;
};

// A popup, modal or not, or a combo's list: ended only when it began open.
class ImGuiPopupScope {
 public:
  enum Kind { Popup, Modal, Combo };
  ImGuiPopupScope(Kind kind, const char* name, const char* preview = nullptr)
      : kind_(kind), open_(begin(kind, name, preview)) {}
  ~ImGuiPopupScope() {
    if (!open_) return;
    if (kind_ == Combo)
      ImGui::EndCombo();
    else
      ImGui::EndPopup();
  }
  ImGuiPopupScope(const ImGuiPopupScope&) = delete;
  ImGuiPopupScope& operator=(const ImGuiPopupScope&) = delete;
  explicit operator bool() const { return open_; }

 private:
  static bool begin(Kind kind, const char* name, const char* preview) {
    switch (kind) {
      case Popup:
        return ImGui::BeginPopup(name);
      case Modal:
        return ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize);
      default:
        return ImGui::BeginCombo(name, preview ? preview : "");
    }
  }
  Kind kind_;
  bool open_;
};

// One pushed style colour, popped when the scope ends; none when `push` is false.
class ImGuiColourScope {
 public:
  ImGuiColourScope(bool push, ImGuiCol which, const ImVec4& colour) : pushed_(push) {
    if (pushed_) ImGui::PushStyleColor(which, colour);
  }
  ~ImGuiColourScope() {
    if (pushed_) ImGui::PopStyleColor();
  }
  ImGuiColourScope(const ImGuiColourScope&) = delete;
  ImGuiColourScope& operator=(const ImGuiColourScope&) = delete;

 private:
  bool pushed_;
};

// Items drawn greyed out and taking no input while it lives, when `disable`.
class ImGuiDisabledScope {
 public:
  explicit ImGuiDisabledScope(bool disable) { ImGui::BeginDisabled(disable); }
  ~ImGuiDisabledScope() { ImGui::EndDisabled(); }
  ImGuiDisabledScope(const ImGuiDisabledScope&) = delete;
  ImGuiDisabledScope& operator=(const ImGuiDisabledScope&) = delete;
};

// A pushed item width, popped when the scope ends.
class ImGuiItemWidthScope {
 public:
  explicit ImGuiItemWidthScope(float width) { ImGui::PushItemWidth(width); }
  ~ImGuiItemWidthScope() { ImGui::PopItemWidth(); }
  ImGuiItemWidthScope(const ImGuiItemWidthScope&) = delete;
  ImGuiItemWidthScope& operator=(const ImGuiItemWidthScope&) = delete;
};

}  // namespace morvane
