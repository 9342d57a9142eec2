// SPDX-License-Identifier: Apache-2.0
// The interactive viewer of `morvane view`: one window with the viewer pane,
// the knob panel and the frame bar; input routed to the panel or the pane;
// saving, undo and redo; and the exact image rendered in the background
// whenever what the pane shows changes.
//
// Keys and mouse in the pane: left button presses, drags and releases go to
// the curve handles; the right button opens a handle's menu; the wheel zooms
// about the pointer; the middle button, or Space with the left button, pans;
// F fits the image, 1 shows it at 100 %, + and - zoom in and out by two; R,
// G, B, A and Y show one channel (or the luminance) as grey and again the
// colour; the arrow keys nudge (Shift: ten pixels). Anywhere: , and . (or
// Alt+Left and Alt+Right) step one frame, < and > (or Alt+Shift+Left and
// Alt+Shift+Right) go to the previous and the next key; Ctrl+S saves,
// Ctrl+Shift+S saves as, Ctrl+Z undoes, Ctrl+Shift+Z redoes, Ctrl+Q closes
// (asking first when there are unsaved changes, as closing the window
// does).
//
// A Morvane node's panel ends with the track buttons (viewer_track.h). A
// track runs on a thread of its own while the window goes on drawing and
// taking input, its progress in the frame bar; Escape cancels it and
// leaves the curves as they were; the pane's handles take no edits
// meanwhile. Its result is applied as one undo step, and the frames it
// keyed are marked on the frame slider. Under them, "clear all curves" and
// "pin the border" change both curve sets (curve_set_commands.h), and an
// edit that leaves other keys holding the old curves says so once on the
// status line (old_curves_notice.h).
//
// An exception while the window handles input or draws is shown on the
// status line and in the log; the action it interrupted ends with its undo
// step, and the window goes on with the user's edits.
//
// Lines on stdout, for scripts and tests that drive the window:
//   ready window=ID          the first frame is on the screen (X11 window id)
//   widget NAME X Y W H      where a widget is (see view_widget_log.h)
//   image X Y W H            where the image's full frame shows in the window
//   view ZOOM X Y            the view: image position (0, 0) shows at window
//                            position (X, Y), ZOOM window pixels per image pixel
//   frame F                  the frame shown is F
//   render GENERATION        an exact image is asked for (the preview shows meanwhile)
//   exact GENERATION         the exact image asked for last is shown
//   pane-error TEXT          the pane shows no image, for this reason
//   readout X Y R G B A      the pixel under the pointer (view_pane_bar.h)
//   menu open, menu closed ID   the context menu (view_menu.h)
//   saved PATH               the script was saved
//   track started, track done, track cancelled, track failed   a track
//   status TEXT              the status line shows TEXT (an error, or what was done)
//   timing ...               latencies, with --timing
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "old_curves_notice.h"
#include "shown_panel.h"
#include "view_command.h"
#include "view_document.h"
#include "view_menu.h"
#include "view_pane.h"
#include "view_pane_bar.h"
#include "view_panel.h"
#include "view_renderer.h"
#include "view_save_dialogs.h"
#include "view_status.h"
#include "view_suggest_run.h"
#include "view_timeline.h"
#include "view_track_run.h"
#include "view_widget_log.h"
#include "view_window.h"
#include "viewer_track.h"

namespace morvane {

class ViewApp {
 public:
  ViewApp(const ViewRequest& request, ViewDocument document,
          std::unique_ptr<Zy::Host::Graph> render_graph, GraphLoader load);
  // Runs until the window closes; returns the program's exit code.
  int run();

 private:
  // A press in the pane and what it does until its button is released.
  struct Gesture {
    enum Kind { None, Handles, Pan } kind = None;
    int button = 0;
    double last_x = 0, last_y = 0;
    // Everything from the press to the release is one undo step.
    std::optional<Zy::Host::UndoStack::Action> action;
  };
  // The right-button press that asked for the context menu, made again
  // with the user's choice.
  struct MenuPress {
    float x, y;  // viewer pixels
    int state;
  };

  // Runs `f`; an exception it throws ends the gesture and shows on the
  // status line and in the log.
  template <typename F>
  void guarded(F f);
  void handle(const InputEvent& event);
  void handle_key(const InputEvent& event);
  // The keys that step frames and go to keys; false for others.
  bool frame_key(const InputEvent& event);
  // The keys of the pane's view: fit, zoom and channels; false for others.
  bool view_key(const InputEvent& event);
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
  // A heading (with its tooltip) and a row of buttons; the label pressed.
  std::optional<std::string> button_row(const char* heading, const char* tooltip,
                                        const std::vector<std::string>& labels);
  // The track buttons of a Morvane node, under its knobs, its curve set
  // commands ("clear all curves", "pin the border") and "suggest curves".
  void draw_panel_buttons();
  // Whether a track or a suggestion runs, whose result would overwrite an
  // edit made meanwhile; and the status line that says so.
  bool busy() const;
  std::string busy_message() const;
  // "faces" and "max pairs" beside the "suggest curves" button.
  void draw_suggest_choices();
  // Starts the suggestion on a thread of its own (about a second's work).
  void start_suggest();
  // Sets a finished suggestion, or says why it has nothing to set.
  void take_suggest();
  void start_track(TrackButton button);
  // Applies a finished track, or says why it has nothing to apply.
  void take_track();
  // The open context menu, and the press made again with its choice.
  void draw_menu();
  // The reason the pane shows no image, over the pane.
  void draw_pane_error();
  void undo(bool redo);
  void show_node(Zy::Host::Node& node);
  // The view of the first frame: the requested zoom, or the image fitted;
  // while the node's format is not known (its image is missing), the
  // curves fitted, and false.
  bool first_view();
  // Zooms by `factor` about the pointer (the pane's centre when it is off
  // the pane); at zoom 1 image pixels land on whole screen pixels.
  void zoom_by(float factor);
  // Shows the document's frame in the Viewer.
  void show_frame();
  // Asks for a new exact image when the knobs, frame, node or proxy changed
  // (while rendering is on; otherwise the preview shows).
  void refresh_render();
  void take_render();
  // Prints the image's rectangle, the view and the frame when they change.
  void report_view();
  // The pixel under the pointer, or none off the image.
  std::optional<PixelReadout> readout() const;
  std::string title() const;

  ViewRequest request_;
  ViewWindow window_;
  ViewStatus status_;  // before the document: its nodes report to it
  ViewDocument document_;
  ShownPanel shown_panel_;
  WidgetLog widgets_;
  ViewPanel panel_;
  ViewTimeline timeline_;
  ViewPane pane_;
  ViewPaneBar pane_bar_;
  ViewMenu menu_;
  SaveDialogs dialogs_;
  BackgroundRenderer renderer_;
  GraphLoader load_;
  std::unique_ptr<ViewTrackRun> track_;
  std::unique_ptr<ViewSuggestRun> suggestion_;
  SuggestChoices suggest_choices_ = default_suggest_choices();
  OldCurvesNotice old_curves_;

  Gesture gesture_;
  std::optional<MenuPress> menu_press_;
  bool space_down_ = false;
  bool fitted_ = false;          // to the image
  bool handles_fitted_ = false;  // to the handles, while the image is missing
  int settling_frames_ = 4;      // frames to draw before waiting for input
  double render_seconds_ = 0;    // of the last exact image
  bool image_current_ = false;
  bool live_render_ = true;    // exact images are rendered as things change
  bool drag_pending_ = false;  // the pointer moved with a button on the handles
  double drag_x_ = 0, drag_y_ = 0, drag_time_ = 0;
  std::string shown_pane_error_;
  std::string reported_view_;
  double reported_frame_ = 0;
  bool frame_reported_ = false;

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
