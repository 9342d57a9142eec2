// SPDX-License-Identifier: Apache-2.0
// The context menu as a Dear ImGui popup in frames of its own.
#include "view_menu.h"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <iostream>
#include <string>

#include "Zy/Image/ViewerContext.h"

namespace morvane {

namespace {

// The window as it was when the menu opened, drawn under the menu.
class FrozenFrame {
 public:
  FrozenFrame(int w, int h) : w_(w), h_(h) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glReadBuffer(GL_FRONT);  // the frame on the screen
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, w, h, 0);
    glReadBuffer(GL_BACK);
  }
  ~FrozenFrame() { glDeleteTextures(1, &texture_); }
  FrozenFrame(const FrozenFrame&) = delete;
  FrozenFrame& operator=(const FrozenFrame&) = delete;

  void draw() const {
    glViewport(0, 0, w_, h_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(0, 0);
    glTexCoord2f(1, 0), glVertex2f(1, 0);
    glTexCoord2f(1, 1), glVertex2f(1, 1);
    glTexCoord2f(0, 1), glVertex2f(0, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
  }

 private:
  int w_, h_;
  GLuint texture_ = 0;
};

const char* shortcut_name(int key) {
  return key == Zy::Image::DeleteKey ? "Delete" : "";
}

// The GLFW key of a menu shortcut, or GLFW_KEY_UNKNOWN.
int glfw_key(int shortcut) {
  return shortcut == Zy::Image::DeleteKey ? GLFW_KEY_DELETE : GLFW_KEY_UNKNOWN;
}

}  // namespace

int ViewMenu::choose(const Zy::Image::Menu& menu, float x, float y) {
  const FrozenFrame frozen(window_.width(), window_.height());
  widgets_.forget("menu:");
  std::cout << "menu open" << std::endl;
  int chosen = 0;
  bool opened = false;
  for (;;) {
    window_.wait(opened ? 0.5 : 0.0);
    window_.take_events();  // the menu's own: ImGui has seen them
    window_.begin_frame();
    if (!opened) {
      ImGui::SetNextWindowPos(ImVec2(x, y));
      ImGui::OpenPopup("##context menu");
      opened = true;
    }
    bool open = false;
    if (ImGui::BeginPopup("##context menu")) {
      open = true;
      for (const auto& item : menu.items()) {
        const std::string label = Zy::Image::Menu::display_label(item.label);
        const bool picked = ImGui::MenuItem(label.c_str(), shortcut_name(item.shortcut)) ||
                            (glfw_key(item.shortcut) != GLFW_KEY_UNKNOWN &&
                             ImGui::IsKeyPressed(glfw_key(item.shortcut)));
        widgets_.last_item("menu:" + label);
        if (picked) {
          chosen = item.id;
          ImGui::CloseCurrentPopup();
          open = false;
        }
      }
      if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
        ImGui::CloseCurrentPopup();
        open = false;
      }
      ImGui::EndPopup();
    }
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    frozen.draw();
    window_.end_frame();
    if (!open) break;
  }
  std::cout << "menu closed " << chosen << std::endl;
  return chosen;
}

}  // namespace morvane
