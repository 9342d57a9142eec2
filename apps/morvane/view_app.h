// SPDX-License-Identifier: Apache-2.0
// The interactive viewer of `morvane view`: one window with the viewer pane,
// the knob panel and the frame bar; input routed to the panel or the pane;
// saving, undo and redo; and the exact image rendered in the background
// whenever what the pane shows changes.
//
// Keys and mouse in the pane: left button presses, drags and releases go to
// the curve handles; the right button opens a handle's menu; the wheel zooms
// about the pointer; the middle button, or Space with the left button, pans;
// F fits the image; the arrow keys nudge (Shift: ten pixels). Anywhere:
// Ctrl+S saves, Ctrl+Z undoes, Ctrl+Shift+Z redoes, Ctrl+Q closes (asking
// first when there are unsaved changes, as closing the window does).
//
// Lines on stdout, for scripts and tests that drive the window:
//   ready window=ID          the first frame is on the screen (X11 window id)
//   widget NAME X Y W H      where a widget is (see view_widget_log.h)
//   image X Y W H            where the image's full frame shows in the window
//   render GENERATION        an exact image is asked for (the preview shows meanwhile)
//   exact GENERATION         the exact image asked for last is shown
//   saved PATH               the script was saved
//   status TEXT              the status line shows TEXT (an error, or what was done)
//   timing ...               latencies, with --timing
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "view_command.h"
#include "view_document.h"
#include "view_menu.h"
#include "view_pane.h"
#include "view_panel.h"
#include "view_renderer.h"
#include "view_timeline.h"
#include "view_widget_log.h"
#include "view_window.h"

namespace morvane {

class ViewApp {
 public:
  ViewApp(const ViewRequest& request, ViewDocument document,
          std::unique_ptr<Zy::Host::Graph> render_graph);
  // Runs until the window closes; returns the program's exit code.
  int run();

 private:
  // A press in the pane and what it does until its button is released.
  struct Gesture {
    enum Kind { None, Handles, Pan } kind = None;
    int button = 0;
    double last_x = 0, last_y = 0;
  };

  void handle(const InputEvent& event);
  void handle_key(const InputEvent& event);
  void handle_button(const InputEvent& event);
  void handle_move(const InputEvent& event);
  // Hands the pointer's last position to the Viewer as one drag per frame.
  void flush_drag();
  // The modifier bits of ViewerContext for GLFW's, or for the keys held now.
  static int viewer_state(int glfw_mods);
  int viewer_state_now() const;
  void layout();
  void draw_panel();
  void draw_frame_bar();
  void draw_close_question();
  void save();
  void set_status(const std::string& text);
  void undo(bool redo);
  void request_close();
  void show_node(Zy::Host::Node& node);
  // The view of the first frame: the requested zoom, or the image fitted.
  void first_view();
  // Shows the document's frame in the Viewer.
  void show_frame();
  // Asks for a new exact image when the knobs, frame, node or proxy changed.
  void refresh_render();
  void take_render();
  void report_image_rect();
  std::string title() const;

  ViewRequest request_;
  ViewWindow window_;
  ViewDocument document_;
  WidgetLog widgets_;
  ViewPanel panel_;
  ViewTimeline timeline_;
  ViewPane pane_;
  ViewMenu menu_;
  BackgroundRenderer renderer_;

  Gesture gesture_;
  bool space_down_ = false;
  bool asking_to_close_ = false;
  bool closing_ = false;
  bool fitted_ = false;
  int settling_frames_ = 4;    // frames to draw before waiting for input
  std::string status_;         // the last message (an error or what was done)
  double render_seconds_ = 0;  // of the last exact image
  bool image_current_ = false;
  bool drag_pending_ = false;  // the pointer moved with a button on the handles
  double drag_x_ = 0, drag_y_ = 0, drag_time_ = 0;

  // What the last render request was made for.
  uint64_t generation_ = 0;
  std::vector<KnobText> requested_knobs_;
  std::string requested_node_;
  double requested_frame_ = 0;
  float requested_proxy_ = 0;
  std::chrono::steady_clock::time_point requested_at_;
  std::string shown_title_;
  // Input times of the edits not yet on the screen (for --timing).
  std::vector<double> pending_drags_;
};

}  // namespace morvane
