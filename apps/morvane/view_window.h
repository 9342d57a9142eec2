// SPDX-License-Identifier: Apache-2.0
// The window of `morvane view`: a GLFW window with an OpenGL 2.1
// compatibility context and a Dear ImGui context drawn into it. It owns the
// library set-up and tear-down, so one object is one open window.
#pragma once

#include <string>
#include <vector>

struct GLFWwindow;

namespace morvane {

// One input event as GLFW reported it, with the time it arrived.
struct InputEvent {
  enum Type { Button, Move, Scroll, Key } type;
  int button = 0;           // GLFW_MOUSE_BUTTON_* (Button)
  int key = 0;              // GLFW_KEY_* (Key)
  int action = 0;           // GLFW_PRESS, GLFW_RELEASE or GLFW_REPEAT
  int mods = 0;             // GLFW_MOD_* bits
  double x = 0.0, y = 0.0;  // pointer, window pixels from the top-left
  double scroll = 0.0;      // wheel steps, positive away from the user (Scroll)
  double time = 0.0;        // seconds, glfwGetTime's clock
};

class ViewWindow {
 public:
  // The smallest window, at which the panel and the pane stay usable.
  static constexpr int kMinWidth = 760;
  static constexpr int kMinHeight = 480;

  // Opens a window of `width` x `height` screen pixels (at least the
  // smallest) titled `title`. Throws std::runtime_error naming what failed
  // (no display, no context).
  ViewWindow(const std::string& title, int width, int height);
  ~ViewWindow();
  ViewWindow(const ViewWindow&) = delete;
  ViewWindow& operator=(const ViewWindow&) = delete;

  GLFWwindow* handle() const { return window_; }
  // The X11 window id, for tests that drive the window from outside.
  unsigned long native_id() const;
  // The size of the drawable area in pixels.
  int width() const;
  int height() const;

  void set_title(const std::string& title);

  // Waits for input (at most `timeout` seconds; 0: only takes what is
  // queued). ImGui sees every event; the window also queues them.
  void wait(double timeout);
  // The events queued since the last call.
  std::vector<InputEvent> take_events();
  // Starts an ImGui frame.
  void begin_frame();
  // Draws ImGui's frame over what was drawn and shows the frame.
  void end_frame();
  // Wakes begin_frame from another thread.
  static void wake();

  // Whether the window manager (or Ctrl+Q) asked to close; the request can
  // be withdrawn, e.g. when the user answers "Cancel".
  bool close_requested() const;
  void set_close_requested(bool requested);

 private:
  static void on_button(GLFWwindow* window, int button, int action, int mods);
  static void on_move(GLFWwindow* window, double x, double y);
  static void on_scroll(GLFWwindow* window, double dx, double dy);
  static void on_key(GLFWwindow* window, int key, int scancode, int action, int mods);
  void queue(InputEvent event);

  GLFWwindow* window_ = nullptr;
  std::vector<InputEvent> events_;
};

}  // namespace morvane
