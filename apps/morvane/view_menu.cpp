// SPDX-License-Identifier: Apache-2.0
// The context menu as a Dear ImGui popup in the window's frames.
#include "view_menu.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <iostream>

#include "Zy/Image/ViewerContext.h"
#include "view_imgui_scopes.h"

namespace morvane {

namespace {

// Carries a context menu across frames: choose() stores the items and position, and later draw()
// calls open the popup, poll it and report the pick. The optional shown_ links the two, and is
// emptied in the frame that finds the popup closed.
constexpr const char* kPopup = "##context menu";

const char* shortcut_name(int key) {
  return key == Zy::Image::DeleteKey ? "Delete" : "";
}

// The GLFW key of a menu shortcut, or GLFW_KEY_UNKNOWN.
int glfw_key(int shortcut) {
  return shortcut == Zy::Image::DeleteKey ? GLFW_KEY_DELETE : GLFW_KEY_UNKNOWN;
}

}  // namespace

int ViewMenu::choose(const Zy::Image::Menu& menu, float x, float y) {
  if (armed_item_) return armed_item_;
  shown_ = Shown{menu.items(), x, y};
  widgets_.forget("menu:");
  std::cout << "menu open" << std::endl;
  return 0;
}

int ViewMenu::draw() {
  if (!shown_) return 0;
  // Opened only once: reopening each frame would bring back a popup the user dismissed by clicking
  // elsewhere.
  if (!shown_->placed) {
    ImGui::SetNextWindowPos(ImVec2(shown_->x, shown_->y));
    ImGui::OpenPopup(kPopup);
    shown_->placed = true;
  }
  int chosen = 0;
  bool open = false;
  if (const ImGuiPopupScope popup(ImGuiPopupScope::Popup, kPopup); popup) {
    open = true;
    for (const auto& item : shown_->items) {
      const std::string label = Zy::Image::Menu::display_label(item.label);
      const bool picked = ImGui::MenuItem(label.c_str(), shortcut_name(item.shortcut)) ||
                          (glfw_key(item.shortcut) != GLFW_KEY_UNKNOWN &&
                           ImGui::IsKeyPressed(glfw_key(item.shortcut)));
      widgets_.last_item("menu:" + label);
      // If two items are picked in one frame, the first in menu order wins.
      if (picked && !chosen) chosen = item.id;
    }
    if (chosen || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
      ImGui::CloseCurrentPopup();
      // Ends the menu in this same frame; waiting for the next would lose the id and print "menu
      // closed 0".
      open = false;
    }
  }
  if (!open) {
    shown_.reset();
    std::cout << "menu closed " << chosen << std::endl;
  }
  return chosen;
}

}  // namespace morvane
