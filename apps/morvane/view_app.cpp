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

#include "Zy/Image/Iop.h"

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

// Whether the pointer is over ImGui's windows or popups. ImGui also wants the
// mouse while a widget is active (a text field keeps its focus after Enter),
// but a press in the pane is the pane's: it ends that focus too.
bool panel_has_pointer() {
  return ImGui::GetIO().WantCaptureMouse && !ImGui::IsAnyItemActive();
}

// The key code a Viewer gets for a GLFW key, or 0 for keys it is not given.
int viewer_key(int key) {
  switch (key) {
    case GLFW_KEY_LEFT:
      return Zy::Image::LeftArrowKey;
    case GLFW_KEY_RIGHT:
      return Zy::Image::RightArrowKey;
    case GLFW_KEY_UP:
      return Zy::Image::UpArrowKey;
    case GLFW_KEY_DOWN:
      return Zy::Image::DownArrowKey;
    case GLFW_KEY_DELETE:
      return Zy::Image::DeleteKey;
    default:
      return key >= GLFW_KEY_A && key <= GLFW_KEY_Z ? 'a' + (key - GLFW_KEY_A) : 0;
  }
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
      menu_(window_, widgets_),
      renderer_(std::move(render_graph), [] { ViewWindow::wake(); }) {
  Zy::Host::Viewer& viewer = pane_.viewer();
  viewer.set_menu_chooser([this](const Zy::Image::Menu& menu, float x, float y) {
    return menu_.choose(menu, pane_.window_x(x), pane_.window_y(y));
  });
  show_node(document_.node());
  // The panel of the shown node is open: the node sets which curve knobs
  // show their handles from the loaded "show" mode.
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
    flush_drag();
    take_render();
    if (window_.close_requested()) {
      window_.set_close_requested(false);
      request_close();
    }

    window_.begin_frame();
    layout();
    Zy::Host::Node* shown = &document_.node();
    const double frame = document_.frame();
    draw_panel();
    draw_frame_bar();
    draw_close_question();
    if (&document_.node() != shown) show_node(document_.node());
    if (document_.frame() != frame) show_frame();
    refresh_render();

    glViewport(0, 0, window_.width(), window_.height());
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    try {
      pane_.draw();
    } catch (const std::exception& e) {
      set_status(e.what());
    }
    if (!fitted_) {
      // The first draw validated the node, so its format is known.
      first_view();
      fitted_ = true;
      settling_frames_ = 4;
    }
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
  pane_.place(w - kPanelWidth, h - kFrameBarHeight, h);
  widgets_.record("pane", 0, static_cast<float>(pane_.top()), static_cast<float>(pane_.width()),
                  static_cast<float>(pane_.height()));
}

void ViewApp::first_view() {
  Zy::Host::Viewer& viewer = pane_.viewer();
  const auto* iop = dynamic_cast<const Zy::Image::Iop*>(document_.node().op());
  if (request_.zoom <= 0 || !iop) return viewer.fit();
  // Whole viewer pixels for the image's corner, so that image pixels land
  // on the same screen pixels as in `morvane draw --zoom`.
  const Zy::Image::Box& format = iop->format();
  const float zoom = request_.zoom;
  viewer.set_view(zoom, Zy::Image::Vector2(std::round((pane_.width() - format.w() * zoom) / 2),
                                           std::round((pane_.height() - format.h() * zoom) / 2)));
}

void ViewApp::show_node(Zy::Host::Node& node) {
  pane_.viewer().set_node(&node);
  show_frame();
}

void ViewApp::show_frame() {
  pane_.viewer().set_frame(document_.frame());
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
  ImGui::SetNextWindowPos(ImVec2(0, 0));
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

int ViewApp::viewer_state(int glfw_mods) {
  int state = 0;
  if (glfw_mods & GLFW_MOD_SHIFT) state |= Zy::Image::SHIFT;
  if (glfw_mods & GLFW_MOD_CONTROL) state |= Zy::Image::CTRL;
  if (glfw_mods & GLFW_MOD_ALT) state |= Zy::Image::ALT_LEFT;
  return state;
}

int ViewApp::viewer_state_now() const {
  GLFWwindow* w = window_.handle();
  const auto down = [w](int key) { return glfwGetKey(w, key) == GLFW_PRESS; };
  int mods = 0;
  if (down(GLFW_KEY_LEFT_SHIFT) || down(GLFW_KEY_RIGHT_SHIFT)) mods |= GLFW_MOD_SHIFT;
  if (down(GLFW_KEY_LEFT_CONTROL) || down(GLFW_KEY_RIGHT_CONTROL)) mods |= GLFW_MOD_CONTROL;
  if (down(GLFW_KEY_LEFT_ALT) || down(GLFW_KEY_RIGHT_ALT)) mods |= GLFW_MOD_ALT;
  return viewer_state(mods);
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
          !panel_has_pointer())
        pane_.viewer().zoom_about(static_cast<float>(std::pow(1.25, event.scroll)),
                                  pane_.viewer_x(event.x), pane_.viewer_y(event.y));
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
  if (io.WantCaptureKeyboard || !pane_.contains(event.x, event.y)) return;
  Zy::Host::Viewer& viewer = pane_.viewer();
  if (!ctrl && event.key == GLFW_KEY_F) return viewer.fit();
  const int code = viewer_key(event.key);
  if (!code) return;
  const int state = viewer_state(event.mods);
  viewer.hover(pane_.viewer_x(event.x), pane_.viewer_y(event.y));
  viewer.key(code, state);
}

void ViewApp::handle_button(const InputEvent& event) {
  Zy::Host::Viewer& viewer = pane_.viewer();
  const float x = pane_.viewer_x(event.x), y = pane_.viewer_y(event.y);
  if (event.action == GLFW_PRESS) {
    if (gesture_.kind != Gesture::None || !pane_.contains(event.x, event.y) ||
        panel_has_pointer() || asking_to_close_)
      return;
    const bool pan = event.button == GLFW_MOUSE_BUTTON_MIDDLE ||
                     (event.button == GLFW_MOUSE_BUTTON_LEFT && space_down_);
    if (pan) {
      gesture_ = {Gesture::Pan, event.button, event.x, event.y};
      return;
    }
    if (event.button != GLFW_MOUSE_BUTTON_LEFT && event.button != GLFW_MOUSE_BUTTON_RIGHT) return;
    gesture_ = {Gesture::Handles, event.button, event.x, event.y};
    // Everything from the press to the release is one undo step.
    document_.node().undo_stack().begin_action();
    viewer.press(x, y, event.button == GLFW_MOUSE_BUTTON_LEFT ? 1 : 3, viewer_state(event.mods));
    // A menu ran frames of its own and took the release of its button.
    if (event.button == GLFW_MOUSE_BUTTON_RIGHT &&
        glfwGetMouseButton(window_.handle(), GLFW_MOUSE_BUTTON_RIGHT) != GLFW_PRESS) {
      double px = 0, py = 0;
      glfwGetCursorPos(window_.handle(), &px, &py);
      viewer.release(pane_.viewer_x(px), pane_.viewer_y(py), viewer_state_now());
      document_.node().undo_stack().end_action();
      gesture_ = {};
    }
    return;
  }
  if (event.action != GLFW_RELEASE || event.button != gesture_.button) return;
  if (gesture_.kind == Gesture::Handles) {
    flush_drag();
    viewer.release(x, y, viewer_state(event.mods));
    document_.node().undo_stack().end_action();
  }
  gesture_ = {};
}

void ViewApp::handle_move(const InputEvent& event) {
  switch (gesture_.kind) {
    case Gesture::Pan:
      pane_.viewer().pan_by(static_cast<float>(event.x - gesture_.last_x),
                            static_cast<float>(gesture_.last_y - event.y));
      gesture_.last_x = event.x, gesture_.last_y = event.y;
      break;
    case Gesture::Handles:
      // Moves between two frames make one drag: only the last one shows.
      drag_pending_ = true;
      drag_x_ = event.x, drag_y_ = event.y;
      if (!drag_time_) drag_time_ = event.time;
      break;
    case Gesture::None:
      if (pane_.contains(event.x, event.y))
        pane_.viewer().hover(pane_.viewer_x(event.x), pane_.viewer_y(event.y));
      break;
  }
}

void ViewApp::flush_drag() {
  if (!drag_pending_) return;
  drag_pending_ = false;
  pane_.viewer().drag(pane_.viewer_x(drag_x_), pane_.viewer_y(drag_y_), viewer_state_now());
  pending_drags_.push_back(drag_time_);
  drag_time_ = 0;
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
  pane_.show_preview();
  std::cout << "render " << request.generation << std::endl;
  renderer_.request(std::move(request));
}

void ViewApp::take_render() {
  std::optional<PaneRenderResult> result = renderer_.take();
  if (!result || result->generation != generation_) return;
  image_current_ = true;
  render_seconds_ = result->seconds;
  if (!result->error.empty()) {
    set_status(result->error);
    return;
  }
  pane_.show_exact(*result);
  const double since_change =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - requested_at_).count();
  if (request_.timing)
    std::cout << "timing exact-image " << milliseconds(since_change) << " ms (render "
              << milliseconds(result->seconds) << " ms at proxy " << result->proxy << ")"
              << std::endl;
  std::cout << "exact " << result->generation << std::endl;
}

void ViewApp::report_image_rect() {
  const auto* iop = dynamic_cast<const Zy::Image::Iop*>(document_.node().op());
  if (!iop) return;
  const Zy::Image::Box& format = iop->format();
  const Zy::Host::Viewer& viewer = pane_.viewer();
  const Zy::Image::Vector2 low = viewer.to_viewer(Zy::Image::Vector2(format.x(), format.y()));
  const Zy::Image::Vector2 high = viewer.to_viewer(Zy::Image::Vector2(format.r(), format.t()));
  widgets_.record("image", pane_.window_x(low.x), pane_.window_y(high.y), high.x - low.x,
                  high.y - low.y);
}

}  // namespace morvane
