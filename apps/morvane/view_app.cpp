// SPDX-License-Identifier: Apache-2.0
// The main loop of `morvane view`: input, panel, pane, background render.
#include "view_app.h"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace morvane {

namespace {

constexpr int kPanelWidth = 420;
constexpr int kFrameBarHeight = 62;
constexpr ImGuiWindowFlags kFixedWindow = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
                                          ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                          ImGuiWindowFlags_NoSavedSettings;

double milliseconds(double seconds) {
  return seconds * 1e3;
}

}  // namespace

ViewApp::ViewApp(const ViewRequest& request, ViewDocument document,
                 std::unique_ptr<Zy::Host::Graph> render_graph)
    : request_(request),
      window_("morvane view", request.width, request.height),
      document_(std::move(document)),
      widgets_(std::cout),
      panel_(document_, widgets_),
      timeline_(document_, widgets_),
      renderer_(std::move(render_graph), [] { ViewWindow::wake(); }) {
  document_.node().show_panel();
}

int ViewApp::run() {
  bool first = true;
  while (!closing_) {
    // Sleep until input, a finished render or the next frame of playback.
    double timeout = settling_frames_ > 0 ? 0.0 : 0.5;
    if (timeline_.playing()) timeout = std::min(timeout, timeline_.seconds_to_next_frame());
    window_.wait(timeout);
    const std::vector<InputEvent> events = window_.take_events();
    // ImGui lays out a new popup or window over a few frames: draw them
    // before sleeping again.
    settling_frames_ = events.empty() ? settling_frames_ - 1 : 4;
    for (const InputEvent& event : events) handle(event);
    take_render();
    if (window_.close_requested()) {
      window_.set_close_requested(false);
      request_close();
    }

    window_.begin_frame();
    layout();
    draw_panel();
    draw_frame_bar();
    draw_close_question();
    refresh_render();

    glViewport(0, 0, window_.width(), window_.height());
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    pane_.draw();
    window_.end_frame();

    if (request_.timing && !pending_drags_.empty()) {
      glFinish();
      const double now = glfwGetTime();
      for (double at : pending_drags_)
        std::cout << "timing drag-to-frame " << milliseconds(now - at) << " ms" << std::endl;
    }
    pending_drags_.clear();
    if (first) {
      std::cout << "ready window=" << window_.native_id() << std::endl;
      first = false;
    }
    report_image_rect();
    if (title() != shown_title_) window_.set_title(shown_title_ = title());
  }
  return 0;
}

std::string ViewApp::title() const {
  return (document_.modified() ? "* " : "") +
         std::filesystem::path(document_.path()).filename().string() + " - morvane view";
}

void ViewApp::layout() {
  const int w = window_.width(), h = window_.height();
  pane_.place(0, 0, std::max(w - kPanelWidth, 1), std::max(h - kFrameBarHeight, 1), h);
  widgets_.record("pane", 0, 0, static_cast<float>(pane_.width()),
                  static_cast<float>(pane_.height()));
}

void ViewApp::draw_panel() {
  const int w = window_.width(), h = window_.height();
  ImGui::SetNextWindowPos(ImVec2(static_cast<float>(w - kPanelWidth), 0));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(kPanelWidth), static_cast<float>(h)));
  ImGui::Begin("Knobs", nullptr, kFixedWindow);
  const std::string error_before = panel_.error();
  panel_.draw();
  if (panel_.error() != error_before) set_status(panel_.error());
  ImGui::End();
}

void ViewApp::draw_frame_bar() {
  const int h = window_.height();
  ImGui::SetNextWindowPos(ImVec2(0, static_cast<float>(h - kFrameBarHeight)));
  ImGui::SetNextWindowSize(
      ImVec2(static_cast<float>(pane_.width()), static_cast<float>(kFrameBarHeight)));
  ImGui::Begin("Frames", nullptr, kFixedWindow);
  timeline_.draw();
  char render[64] = "";
  if (render_seconds_ > 0)
    std::snprintf(render, sizeof render, "render %.0f ms%s", milliseconds(render_seconds_),
                  image_current_ ? "" : " (rendering)");
  ImGui::TextUnformatted(render);
  ImGui::SameLine();
  ImGui::TextUnformatted(status_.c_str());
  widgets_.last_item("status");
  ImGui::End();
}

void ViewApp::draw_close_question() {
  if (asking_to_close_) ImGui::OpenPopup("Unsaved changes");
  if (!ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
    return;
  ImGui::Text("%s has unsaved changes.", document_.path().c_str());
  if (ImGui::Button("Save")) {
    save();
    closing_ = !document_.modified();
    asking_to_close_ = false;
    ImGui::CloseCurrentPopup();
  }
  widgets_.last_item("close:save");
  ImGui::SameLine();
  if (ImGui::Button("Discard")) {
    closing_ = true;
    asking_to_close_ = false;
    ImGui::CloseCurrentPopup();
  }
  widgets_.last_item("close:discard");
  ImGui::SameLine();
  if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
    asking_to_close_ = false;
    ImGui::CloseCurrentPopup();
  }
  widgets_.last_item("close:cancel");
  ImGui::EndPopup();
}

void ViewApp::set_status(const std::string& text) {
  status_ = text;
  std::cout << "status " << text << std::endl;
}

void ViewApp::request_close() {
  if (document_.modified())
    asking_to_close_ = true;
  else
    closing_ = true;
}

void ViewApp::save() {
  try {
    document_.save();
    set_status("Saved " + document_.path() + ".");
    std::cout << "saved " << document_.path() << std::endl;
  } catch (const std::exception& e) {
    set_status(e.what());
  }
}

void ViewApp::undo(bool redo) {
  Zy::Host::UndoStack& stack = document_.node().undo_stack();
  const bool done = redo ? stack.redo() : stack.undo();
  set_status(done ? (redo ? "Redone." : "Undone.")
                  : (redo ? "Nothing to redo." : "Nothing to undo."));
}

void ViewApp::handle(const InputEvent& event) {
  switch (event.type) {
    case InputEvent::Key:
      handle_key(event);
      break;
    case InputEvent::Button:
      handle_button(event);
      break;
    case InputEvent::Move:
      handle_move(event);
      break;
    case InputEvent::Scroll:
      if (gesture_.kind == Gesture::None && pane_.contains(event.x, event.y) &&
          !ImGui::GetIO().WantCaptureMouse)
        pane_.zoom_about(static_cast<float>(std::pow(1.25, event.scroll)), pane_.viewer_x(event.x),
                         pane_.viewer_y(event.y));
      break;
  }
}

void ViewApp::handle_key(const InputEvent& event) {
  if (event.key == GLFW_KEY_SPACE) space_down_ = event.action != GLFW_RELEASE;
  if (event.action == GLFW_RELEASE) return;
  const ImGuiIO& io = ImGui::GetIO();
  if (io.WantTextInput || asking_to_close_) return;
  const bool ctrl = event.mods & GLFW_MOD_CONTROL, shift = event.mods & GLFW_MOD_SHIFT;
  if (ctrl && event.key == GLFW_KEY_S) return save();
  if (ctrl && event.key == GLFW_KEY_Z) return undo(shift);
  if (ctrl && event.key == GLFW_KEY_Q) return request_close();
  if (io.WantCaptureKeyboard) return;
  if (!ctrl && event.key == GLFW_KEY_F) pane_.fit(image_w_, image_h_);
}

void ViewApp::handle_button(const InputEvent& event) {
  if (event.action == GLFW_PRESS) {
    if (gesture_.kind != Gesture::None || !pane_.contains(event.x, event.y) ||
        ImGui::GetIO().WantCaptureMouse || asking_to_close_)
      return;
    const bool pan = event.button == GLFW_MOUSE_BUTTON_MIDDLE ||
                     (event.button == GLFW_MOUSE_BUTTON_LEFT && space_down_);
    if (!pan) return;
    gesture_ = {Gesture::Pan, event.button, event.x, event.y};
    return;
  }
  if (event.button != gesture_.button) return;
  gesture_ = {};
}

void ViewApp::handle_move(const InputEvent& event) {
  if (gesture_.kind == Gesture::Pan) {
    pane_.pan_by(static_cast<float>(event.x - gesture_.last_x),
                 static_cast<float>(gesture_.last_y - event.y));
    gesture_.last_x = event.x, gesture_.last_y = event.y;
  }
}

void ViewApp::refresh_render() {
  std::vector<KnobText> knobs = knob_texts(document_.graph());
  const float proxy = pane_.proxy();
  if (generation_ != 0 && knobs == requested_knobs_ && document_.node().name() == requested_node_ &&
      document_.frame() == requested_frame_ && proxy == requested_proxy_)
    return;
  PaneRenderRequest request;
  request.generation = ++generation_;
  request.node = document_.node().name();
  request.frame = document_.frame();
  request.proxy = proxy;
  request.knobs = knobs;
  requested_knobs_ = std::move(knobs);
  requested_node_ = request.node;
  requested_frame_ = request.frame;
  requested_proxy_ = proxy;
  requested_at_ = std::chrono::steady_clock::now();
  image_current_ = false;
  renderer_.request(std::move(request));
}

void ViewApp::take_render() {
  std::optional<PaneRenderResult> result = renderer_.take();
  if (!result || result->generation != generation_) return;
  if (!result->error.empty()) {
    set_status(result->error);
    image_current_ = true;
    return;
  }
  pane_.show_image(*result);
  image_w_ = static_cast<int>(std::lround(result->image.box().w() / result->proxy));
  image_h_ = static_cast<int>(std::lround(result->image.box().h() / result->proxy));
  if (!fitted_) {
    pane_.fit(image_w_, image_h_);
    fitted_ = true;
  }
  render_seconds_ = result->seconds;
  image_current_ = true;
  const double since_change =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - requested_at_).count();
  if (request_.timing)
    std::cout << "timing exact-image " << milliseconds(since_change) << " ms (render "
              << milliseconds(result->seconds) << " ms at proxy " << result->proxy << ")"
              << std::endl;
  std::cout << "exact " << result->generation << std::endl;
}

void ViewApp::report_image_rect() {
  const float zoom = pane_.zoom();
  const float w = static_cast<float>(image_w_) * zoom, h = static_cast<float>(image_h_) * zoom;
  widgets_.record("image", pane_.window_x(pane_.pan_x()), pane_.window_y(pane_.pan_y() + h), w, h);
}

}  // namespace morvane
