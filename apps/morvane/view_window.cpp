// SPDX-License-Identifier: Apache-2.0
// GLFW window, OpenGL context and Dear ImGui set-up of `morvane view`.
#include "view_window.h"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <algorithm>
#include <stdexcept>

// From GLFW's X11 native interface; glfw3native.h would also need the
// Xrandr development headers for this one declaration. Window is an XID.
extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);

namespace morvane {

namespace {

// GLFW keeps the description only until its next error or its termination, hence the copy into a
// string. It is null when no error is recorded.
std::string last_glfw_error() {
  const char* description = nullptr;
  glfwGetError(&description);
  return description ? description : "no reason given";
}

}  // namespace

// Sets up in the order the libraries depend on each other: GLFW, the window, its GL context,
// ImGui's context, then the two ImGui backends and the callbacks. A constructor that throws gets
// no destructor call, so a failure has to undo the earlier steps here.
ViewWindow::ViewWindow(const std::string& title, int width, int height) {
  if (!glfwInit())
    throw std::runtime_error("cannot open a window (is DISPLAY set?): " + last_glfw_error() + ".");
  // Hints apply to windows created after them, so they come before glfwCreateWindow.
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
  glfwWindowHint(GLFW_SRGB_CAPABLE, GLFW_TRUE);  // the preview blends in linear light
  // A request of 500 x 300 opens at 760 x 480. The limits set further down hold the same minimum
  // when the user resizes.
  window_ = glfwCreateWindow(std::max(width, kMinWidth), std::max(height, kMinHeight),
                             title.c_str(), nullptr, nullptr);
  if (!window_) {
    // Read before glfwTerminate, which would discard the reason.
    const std::string why = last_glfw_error();
    glfwTerminate();
    throw std::runtime_error("cannot open an OpenGL 2.1 window: " + why + ".");
  }
  glfwSetWindowSizeLimits(window_, kMinWidth, kMinHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
  // The swap interval and the OpenGL backend both act on the current context, so this comes first.
  glfwMakeContextCurrent(window_);
  glfwSwapInterval(0);  // latency over tearing: the frame shows as soon as it is drawn

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini left in the user's folder
  ImGui::StyleColorsDark();
  // ImGui's own callbacks are called from ours, so both see every event.
  ImGui_ImplGlfw_InitForOpenGL(window_, false);
  ImGui_ImplOpenGL2_Init();
  // The callbacks are static and find their object through this pointer, so it is set before they
  // are installed. It also ties the window to this address, and the class cannot be copied.
  glfwSetWindowUserPointer(window_, this);
  glfwSetMouseButtonCallback(window_, on_button);
  glfwSetCursorPosCallback(window_, on_move);
  glfwSetScrollCallback(window_, on_scroll);
  glfwSetKeyCallback(window_, on_key);
  glfwSetCharCallback(window_, ImGui_ImplGlfw_CharCallback);
  glfwSetWindowFocusCallback(window_, ImGui_ImplGlfw_WindowFocusCallback);
  glfwSetCursorEnterCallback(window_, ImGui_ImplGlfw_CursorEnterCallback);
}

// Tears down in reverse: the OpenGL backend releases its objects while the window's context still
// exists, and both backends go before the ImGui context they are attached to.
ViewWindow::~ViewWindow() {
  ImGui_ImplOpenGL2_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window_);
  glfwTerminate();
}

unsigned long ViewWindow::native_id() const {
  return glfwGetX11Window(window_);
}

// Measured in framebuffer pixels, which on a scaled display can differ from the window's size in
// screen coordinates. end_frame() uses it for the viewport.
int ViewWindow::width() const {
  int w = 0, h = 0;
  glfwGetFramebufferSize(window_, &w, &h);
  return w;
}

int ViewWindow::height() const {
  int w = 0, h = 0;
  glfwGetFramebufferSize(window_, &w, &h);
  return h;
}

void ViewWindow::set_title(const std::string& title) {
  glfwSetWindowTitle(window_, title.c_str());
}

// The callbacks below run inside these GLFW calls, on the calling thread, so events_ fills here
// and take_events() is to be called afterwards.
void ViewWindow::wait(double timeout) {
  if (timeout > 0)
    glfwWaitEventsTimeout(timeout);
  else
    glfwPollEvents();
}

std::vector<InputEvent> ViewWindow::take_events() {
  std::vector<InputEvent> events;
  // The swap hands over the events and leaves the queue empty in one step.
  events.swap(events_);
  return events;
}

void ViewWindow::queue(InputEvent event) {
  // Stamped as the callback runs, so the time between two events does not depend on when they are
  // taken.
  event.time = glfwGetTime();
  events_.push_back(event);
}

// Passes the event to ImGui first, then queues it for the window's own handling. GLFW gives no
// position with a button, so the pointer is asked for.
void ViewWindow::on_button(GLFWwindow* window, int button, int action, int mods) {
  ImGui_ImplGlfw_MouseButtonCallback(window, button, action, mods);
  auto* self = static_cast<ViewWindow*>(glfwGetWindowUserPointer(window));
  InputEvent event{InputEvent::Button};
  event.button = button, event.action = action, event.mods = mods;
  glfwGetCursorPos(window, &event.x, &event.y);
  self->queue(event);
}

void ViewWindow::on_move(GLFWwindow* window, double x, double y) {
  auto* self = static_cast<ViewWindow*>(glfwGetWindowUserPointer(window));
  InputEvent event{InputEvent::Move};
  event.x = x, event.y = y;
  self->queue(event);
}

void ViewWindow::on_scroll(GLFWwindow* window, double dx, double dy) {
  ImGui_ImplGlfw_ScrollCallback(window, dx, dy);
  auto* self = static_cast<ViewWindow*>(glfwGetWindowUserPointer(window));
  InputEvent event{InputEvent::Scroll};
  glfwGetCursorPos(window, &event.x, &event.y);
  // Only the vertical wheel movement is queued; ImGui was given both directions.
  event.scroll = dy;
  self->queue(event);
}

// Key events carry the pointer's position too, so a shortcut can act on what lies under it.
void ViewWindow::on_key(GLFWwindow* window, int key, int scancode, int action, int mods) {
  ImGui_ImplGlfw_KeyCallback(window, key, scancode, action, mods);
  auto* self = static_cast<ViewWindow*>(glfwGetWindowUserPointer(window));
  InputEvent event{InputEvent::Key};
  event.key = key, event.action = action, event.mods = mods;
  glfwGetCursorPos(window, &event.x, &event.y);
  self->queue(event);
}

// Both backends go before ImGui::NewFrame, which starts the frame from the display size, time and
// input they supply.
void ViewWindow::begin_frame() {
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
}

// Nothing is cleared here, so what was drawn into the buffer since begin_frame() or before stays
// underneath ImGui's output. Rendering has to come before the swap that shows it.
void ViewWindow::end_frame() {
  ImGui::Render();
  glViewport(0, 0, width(), height());
  glDisable(GL_SCISSOR_TEST);
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  glfwSwapBuffers(window_);
}

void ViewWindow::wake() {
  // One of the few GLFW calls allowed from any thread: it ends a glfwWaitEventsTimeout in progress
  // in wait().
  glfwPostEmptyEvent();
}

bool ViewWindow::close_requested() const {
  return glfwWindowShouldClose(window_);
}

// Only sets or clears GLFW's flag; the window stays open until the object is destroyed.
void ViewWindow::set_close_requested(bool requested) {
  glfwSetWindowShouldClose(window_, requested ? GLFW_TRUE : GLFW_FALSE);
}

}  // namespace morvane
