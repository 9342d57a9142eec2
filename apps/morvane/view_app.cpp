// SPDX-License-Identifier: Apache-2.0
// The main loop of `morvane view`: input, panel, pane, background render.
#include "view_app.h"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "Zy/Image/Iop.h"
#include "command_requests.h"
#include "curve_set_commands.h"
#include "tracker_library.h"
#include "view_imgui_scopes.h"
#include "viewer_suggest.h"

namespace morvane {

namespace {

// Runs one window loop that turns queued input into view changes and curve edits, collects
// finished background work, and draws the result. A pass handles its events in order, merges
// pointer moves into one drag, takes in finished renders, tracks and suggestions, and then draws
// the widgets. Widgets may switch the document's node or frame, so the Viewer is brought into step
// after they have drawn, and a new exact image is requested last. gesture_ holds the press under
// way, track_ and suggestion_ lock out edits while set, and generation_ tells the wanted render
// from stale ones.
constexpr int kPanelWidth = 420;
constexpr int kFrameBarHeight = 86;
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
      // The letters have consecutive codes, so GLFW_KEY_C gives 'a' + 2 = 'c'. The result is lower
      // case even with Shift held; the modifier travels separately, in the state from
      // viewer_state.
      return key >= GLFW_KEY_A && key <= GLFW_KEY_Z ? 'a' + (key - GLFW_KEY_A) : 0;
  }
}

}  // namespace

// Members are built in the order the header declares them, not the order written here. The
// document parameter is moved from early on, so the parts that need it are given the member
// document_, which has to be declared before them.
ViewApp::ViewApp(const ViewRequest& request, ViewDocument document,
                 std::unique_ptr<Zy::Host::Graph> render_graph, GraphLoader load)
    : request_(request),
      window_("morvane view", request.width, request.height),
      document_(std::move(document)),
      widgets_(std::cout),
      panel_(document_, widgets_),
      timeline_(document_, widgets_),
      pane_bar_(widgets_),
      menu_(widgets_),
      dialogs_(document_, status_, widgets_),
      renderer_(std::move(render_graph), [] { ViewWindow::wake(); }),
      load_(std::move(load)) {
  // What the nodes say (an edit's outcome, a warning, an error) shows on
  // the status line.
  for (const auto& node : document_.graph().nodes()) node->set_message_sink(status_);
  Zy::Host::Viewer& viewer = pane_.viewer();
  // The Viewer calls this from inside press(), with a position in viewer pixels, while the menu is
  // placed in window pixels. The lambda holds this, so the app must stay at one address while the
  // pane's Viewer lives.
  viewer.set_menu_chooser([this](const Zy::Image::Menu& menu, float x, float y) {
    return menu_.choose(menu, pane_.window_x(x), pane_.window_y(y));
  });
  // run() calls show_node only when the node changes while a frame is drawn, so the first node has
  // to be set here.
  show_node(document_.node());
}

// Assigning an empty Gesture destroys its Action, which ends the undo step. The waiting drag is
// dropped with it, since the press it belonged to is over. Only exceptions derived from
// std::exception stop here; others leave run().
template <typename F>
void ViewApp::guarded(F f) {
  try {
    f();
  } catch (const std::exception& e) {
    gesture_ = {};
    drag_pending_ = false;
    status_.fail(e.what());
  }
}

int ViewApp::run() {
  bool first = true;
  while (!dialogs_.closing()) {
    // Sleep until input, a finished render or the next frame of playback.
    double timeout = settling_frames_ > 0 ? 0.0 : status_.seconds_to_change(0.5);
    // The nearer deadline wins: with 0.5 s until the status changes and 0.04 s until the next
    // frame of playback, the wait is at most 0.04 s.
    if (timeline_.playing()) timeout = std::min(timeout, timeline_.seconds_to_next_frame());
    window_.wait(timeout);
    const std::vector<InputEvent> events = window_.take_events();
    // ImGui lays out a new popup or window over a few frames: draw them
    // before sleeping again.
    settling_frames_ = events.empty() ? settling_frames_ - 1 : 4;
    // Each event has its own guard, so one that throws does not take the rest of the batch with
    // it.
    for (const InputEvent& event : events) guarded([&] { handle(event); });
    // After the whole batch, so that many moves cost one drag, and before drawing, so that this
    // frame already shows it.
    guarded([&] { flush_drag(); });
    take_render();
    // Taken in before the panel is drawn: busy() is then false again, and the knobs are drawn
    // enabled with the new curves in this same pass.
    guarded([&] { take_track(); });
    guarded([&] { take_suggest(); });
    status_.take_reported();
    // A request to close goes to the dialogs, and the loop ends once closing() says so. The flag
    // is cleared first, or a close the user declined would be asked for again on the next pass.
    if (window_.close_requested()) {
      window_.set_close_requested(false);
      dialogs_.close();
    }

    window_.begin_frame();
    guarded([&] {
      layout();
      // Remembered before the widgets run, because the panel, the timeline or a dialog may change
      // either one. The comparison below is what carries such a change to the Viewer.
      Zy::Host::Node* shown = &document_.node();
      const double frame = document_.frame();
      draw_panel();
      draw_frame_bar();
      dialogs_.draw();
      draw_menu();
      if (&document_.node() != shown) show_node(document_.node());
      if (document_.frame() != frame) show_frame();
      shown_panel_.refresh();
      // Last of these steps, so that a knob edited in this frame's panel is part of the request
      // made now rather than one pass later.
      refresh_render();
      // An input's edit that leaves other keys with the old curves, said once.
      if (!events.empty())
        if (const std::string said = old_curves_.after_input(document_.frame()); !said.empty())
          status_.show(said);
    });

    glViewport(0, 0, window_.width(), window_.height());
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    guarded([&] { pane_.draw(); });
    // This adds to an ImGui draw list, so it belongs before end_frame, while the ImGui frame is
    // still open.
    draw_pane_error();
    // Tried on every pass until it succeeds, since an image that is missing now may be mended
    // later. The view changes after the pane was drawn, so more frames are asked for at once
    // instead of sleeping on the old view.
    if (!fitted_ && (fitted_ = first_view())) settling_frames_ = 4;
    window_.end_frame();

    if (request_.timing && !pending_drags_.empty()) {
      // Waits until the GPU has finished the frame, so that the latency covers the drawing too.
      // Input at 10.000 s and a finish at 10.012 s print as 12 ms.
      glFinish();
      const double now = glfwGetTime();
      for (double at : pending_drags_)
        std::cout << "timing drag-to-frame " << milliseconds(now - at) << " ms" << std::endl;
    }
    // Emptied without --timing as well, since flush_drag adds an entry for each drag in either
    // case.
    pending_drags_.clear();
    // Printed after the first end_frame, so a script that waits for this line does not act on a
    // window that has drawn nothing.
    if (first) {
      std::cout << "ready window=" << window_.native_id() << std::endl;
      first = false;
    }
    report_view();
    if (title() != shown_title_) window_.set_title(shown_title_ = title());
  }
  return 0;
}

std::string ViewApp::title() const {
  // Only the file name is shown, not its directory: with unsaved changes, shots/a.txt gives "*
  // a.txt - morvane view".
  return (document_.modified() ? "* " : "") +
         std::filesystem::path(document_.path()).filename().string() + " - morvane view";
}

void ViewApp::layout() {
  const int w = window_.width(), h = window_.height();
  // The panel takes a fixed width on the right and the frame bar a fixed height at the top, so a
  // window of 1280 by 720 leaves a pane of 860 by 634. This runs before the widgets are drawn
  // because the frame bar takes its width from the pane.
  pane_.place(w - kPanelWidth, h - kFrameBarHeight, h);
  widgets_.record("pane", 0, static_cast<float>(pane_.top()), static_cast<float>(pane_.width()),
                  static_cast<float>(pane_.height()));
}

bool ViewApp::first_view() {
  Zy::Host::Viewer& viewer = pane_.viewer();
  auto* iop = dynamic_cast<Zy::Image::Iop*>(document_.node().op());
  // A node whose op is not an Iop has no image to fit. The answer is true all the same, which
  // stops run() from trying again.
  if (!iop) return true;
  try {
    // The format is read below, so the op is validated first. A failure is caught here and not by
    // guarded, as a missing image is an expected state that is tried again on each pass.
    iop->validate(true);
  } catch (const std::exception&) {
    // The pane says why; the image is fitted once it shows.
    if (!handles_fitted_) handles_fitted_ = viewer.fit_handles();
    return false;
  }
  // A zoom of zero or less stands for no zoom asked for, and the image is fitted.
  if (request_.zoom <= 0) {
    viewer.fit();
    return true;
  }
  // Whole viewer pixels for the image's corner, so that image pixels land
  // on the same screen pixels as in `morvane draw --zoom`.
  const Zy::Image::Box& format = iop->format();
  const float zoom = request_.zoom;
  // Centring can land on half a pixel: a format 1001 wide at zoom 1 in a pane 860 wide gives (860
  // - 1001) / 2 = -70.5, which std::round takes to -71.
  viewer.set_view(zoom, Zy::Image::Vector2(std::round((pane_.width() - format.w() * zoom) / 2),
                                           std::round((pane_.height() - format.h() * zoom) / 2)));
  return true;
}

void ViewApp::zoom_by(float factor) {
  Zy::Host::Viewer& viewer = pane_.viewer();
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // The centre is the fallback for a pointer over the panel or outside the window, where a
  // position in the pane would mean nothing.
  float x = 0.5f * static_cast<float>(pane_.width()), y = 0.5f * static_cast<float>(pane_.height());
  if (pane_.contains(mouse.x, mouse.y)) x = pane_.viewer_x(mouse.x), y = pane_.viewer_y(mouse.y);
  viewer.zoom_about(factor, x, y);
  // Zooming about a point leaves a fractional pan in general; at exactly 1 a pan of (10.4, -3.6)
  // becomes (10, -4).
  if (viewer.view_zoom() == 1.0f) {
    const Zy::Image::Vector2 pan = viewer.pan();
    viewer.set_view(1.0f, Zy::Image::Vector2(std::round(pan.x), std::round(pan.y)));
  }
}

// The Viewer does not follow the document by itself, so whatever switches the document's node has
// to end up here. Besides the Viewer, the panel state and the watch for old curves move to the new
// node.
void ViewApp::show_node(Zy::Host::Node& node) {
  pane_.viewer().set_node(&node);
  show_frame();
  // The panel of the shown node is open: the node sets which curve knobs
  // show their handles from its "show" mode, and whether edits set keys.
  shown_panel_.show(&node);
  old_curves_.watch(node);
}

void ViewApp::show_frame() {
  pane_.viewer().set_frame(document_.frame());
}

void ViewApp::draw_panel() {
  const int w = window_.width(), h = window_.height();
  ImGui::SetNextWindowPos(ImVec2(static_cast<float>(w - kPanelWidth), 0));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(kPanelWidth), static_cast<float>(h)));
  const ImGuiWindowScope window("Knobs", kFixedWindow);
  // Compared after drawing, so that an error which stays in the panel is put on the status line
  // once and not on every frame, where it would hide later messages.
  const std::string error_before = panel_.error();
  {
    // The knobs' own buttons edit the curves too (a key, a paste), which a
    // running track's or suggestion's result would overwrite.
    const ImGuiDisabledScope busy_knobs(busy());
    panel_.draw();
  }
  if (panel_.error() != error_before) status_.show(panel_.error(), Zy::Image::Severity::Error);
  draw_panel_buttons();
}

// The loop goes on after a press, so that the whole row is drawn and logged in every frame. The
// result is a copy of the label, which stays valid when the caller clears and refills its list.
std::optional<std::string> ViewApp::button_row(const char* heading, const char* tooltip,
                                               const std::vector<std::string>& labels) {
  ImGui::Separator();
  ImGui::TextUnformatted(heading);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);
  std::optional<std::string> pressed;
  for (const std::string& label : labels) {
    // Compares addresses, not text, to find the first label: the others continue its line.
    if (&label != &labels.front()) ImGui::SameLine();
    if (ImGui::Button(label.c_str())) pressed = label;
    widgets_.last_item("button:" + label);
  }
  return pressed;
}

void ViewApp::draw_panel_buttons() {
  if (document_.node().class_name() != "Morvane") return;
  std::vector<std::string> labels;
  // The label doubles as the button's identity. button_row returns the text and track_button_named
  // turns it back into a button, so labels must differ from one another. The curve set commands
  // work in the same way.
  for (TrackButton button : kTrackButtons) labels.emplace_back(track_button_label(button));
  const auto track = button_row(
      "Curves that follow the footage",
      "Tracks the selected curves (all curves of the shown set when none is selected): from "
      "this frame to the last, to the first, or between the keys around it. Escape cancels.",
      labels);
  labels.clear();
  for (CurveSetCommand command : kCurveSetCommands)
    labels.emplace_back(curve_set_command_label(command));
  const auto edit = button_row(
      "Both curve sets",
      "Source curve i pairs with destination curve i, so these change both sets together, their "
      "curves and every keyshape, as one undo step.",
      labels);
  const auto suggest = button_row(
      "Curves from the images",
      "Adds curve pairs along the features the src and dst inputs share at this frame, to both "
      "curve sets as one undo step.",
      {kSuggestCurvesLabel});
  // Placed straight after the suggest row, because the choices begin with SameLine and so continue
  // the line of whatever was drawn last. The presses are acted on after all of this, when the
  // panel is complete.
  draw_suggest_choices();
  // A running track or suggestion would put its curves back over the change.
  if ((track || edit || suggest) && busy())
    status_.show(busy_message());
  else if (track)
    start_track(*track_button_named(*track));
  else if (edit)
    status_.show(run_curve_set_command(*curve_set_command_named(*edit), document_.node()));
  else if (suggest)
    start_suggest();
}

void ViewApp::draw_suggest_choices() {
  ImGui::SameLine();
  ImGui::Checkbox("faces", &suggest_choices_.faces);
  widgets_.last_item("suggest:faces");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip(
        "Also curves along one face in each image (jaw, brows, nose, eyes, lips), with dlib's "
        "face landmark model (package libdlib-data).");
  ImGui::SameLine(0, 2 * ImGui::GetStyle().ItemSpacing.x);
  // The label apart, so that the field's own rectangle is the one reported.
  ImGui::TextUnformatted("max pairs");
  ImGui::SameLine();
  // InputInt edits an int, while the choice is a size_t. The copy is clamped before it is
  // converted back, so a typed -5 becomes 1 and not a huge unsigned number.
  int pairs = static_cast<int>(suggest_choices_.max_pairs);
  {
    const ImGuiItemWidthScope width(48);
    // The ## hides the label but still gives the field its ImGui identity; the visible text was
    // drawn separately above.
    if (ImGui::InputInt("##max-pairs", &pairs, 0, 0))
      suggest_choices_.max_pairs =
          static_cast<size_t>(std::clamp(pairs, 1, static_cast<int>(kMostSuggestedPairs)));
  }
  widgets_.last_item("suggest:max-pairs");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("The most curve pairs from features, 1 to %zu.", kMostSuggestedPairs);
}

// A run counts as busy from its start until take_track or take_suggest moves it out, not just
// while its thread works. No edit can slip in between the end of the work and the result being
// applied.
bool ViewApp::busy() const {
  return track_ || suggestion_;
}

std::string ViewApp::busy_message() const {
  // A run is started only when busy() is false, so at most one of the two is set, and without a
  // track it must be the suggestion.
  return std::string(track_ ? "Tracking" : "Suggesting curves") +
         ": the curves take edits again once it ends (Escape cancels).";
}

void ViewApp::start_suggest() {
  // Built in a local first: if this throws, suggestion_ is still empty, busy() stays false, and
  // guarded shows the reason.
  CurveSuggestion suggestion(document_.graph(), document_.node(), document_.frame(),
                             suggest_choices_, load_);
  // The callback is a way to end window_.wait from outside the loop, so that a result need not sit
  // until the timeout runs out.
  suggestion_ = std::make_unique<ViewSuggestRun>(std::move(suggestion), [] { ViewWindow::wake(); });
  status_.show("Suggesting curves from the inputs at frame " +
               std::to_string(static_cast<int>(std::lround(document_.frame()))) + "...");
  std::cout << "suggest started" << std::endl;
}

void ViewApp::take_suggest() {
  if (!suggestion_ || !suggestion_->finished()) return;
  // Moved into a local before anything else, so that every way out of here, an exception included,
  // leaves the app free for edits again and destroys the run.
  const std::unique_ptr<ViewSuggestRun> run = std::move(suggestion_);
  if (!run->error().empty()) {
    std::cout << "suggest failed" << std::endl;
    status_.fail(run->error());
    return;
  }
  if (run->cancelled()) {
    std::cout << "suggest cancelled" << std::endl;
    status_.show("Suggestion cancelled; the curves are as they were.");
    return;
  }
  // Looked up by the name kept in the run, since another node may have been chosen while it
  // worked. The curves go to the node they were made for, or nowhere.
  Zy::Host::Node* node = document_.graph().find(run->node_name());
  if (!node) {
    status_.fail("The node " + run->node_name() + " is gone; its suggestion is dropped.");
    return;
  }
  status_.show(set_suggested_curves(*node, run->result()));
  std::cout << "suggest done" << std::endl;
}

void ViewApp::start_track(TrackButton button) {
  Zy::Host::Viewer& viewer = pane_.viewer();
  Zy::Host::Node& node = document_.node();
  // As in start_suggest, the work is prepared before track_ is set, so a failure here does not
  // leave the app busy.
  ViewerTrack track = make_viewer_track(button, document_.graph(), node, track_target(viewer, node),
                                        document_.frame(), load_);
  track_ = std::make_unique<ViewTrackRun>(std::move(track), [] { ViewWindow::wake(); });
  status_.show(std::string("Tracking (") + track_button_label(button) + "); Escape cancels.");
  std::cout << "track started" << std::endl;
}

void ViewApp::take_track() {
  if (!track_ || !track_->finished()) return;
  // Taken out first, for the same reason as in take_suggest. The error is checked before the
  // cancelled flag, and the result is applied only when neither holds.
  const std::unique_ptr<ViewTrackRun> run = std::move(track_);
  if (!run->error().empty()) {
    std::cout << "track failed" << std::endl;
    status_.fail(run->error());
    return;
  }
  if (run->result().cancelled) {
    std::cout << "track cancelled" << std::endl;
    status_.show("Track cancelled; the curves are as they were.");
    return;
  }
  tracker().apply_track(document_.node(), run->result());
  // Reached only when apply_track has not thrown, so the slider does not mark frames whose keys
  // were never set, and "track done" is not printed for them.
  timeline_.mark_tracked(run->result().keyed);
  const std::vector<std::string> lines = track_report(run->track(), run->result());
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  status_.show(text);
  std::cout << "track done" << std::endl;
}

void ViewApp::draw_frame_bar() {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(
      ImVec2(static_cast<float>(pane_.width()), static_cast<float>(kFrameBarHeight)));
  const ImGuiWindowScope window("Frames", kFixedWindow);
  timeline_.draw();
  if (track_) {
    // A width of -1 stretches the bar to the window's right edge, and a height of 0 takes ImGui's
    // default.
    ImGui::ProgressBar(track_->progress(), ImVec2(-1, 0), "tracking (Escape cancels)");
    widgets_.last_item("track-progress");
  }
  const auto* iop = dynamic_cast<const Zy::Image::Iop*>(document_.node().op());
  const int width = iop ? iop->format().w() : 0, height = iop ? iop->format().h() : 0;
  pane_bar_.draw(pane_.viewer(), document_.node().name(), width, height, readout());
  ImGui::Checkbox("render", &live_render_);
  widgets_.last_item("live-render");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip(
        "Renders the exact image whenever something changes. Off, the pane shows the warp's "
        "preview mesh over the last exact image while you edit (for heavy plates).");
  ImGui::SameLine();
  // Stays empty until an exact image has reported its time. After that, 0.042 s shows as "42 ms",
  // with a suffix while the pane shows something other than that exact image.
  char render[64] = "";
  if (render_seconds_ > 0)
    std::snprintf(render, sizeof render, "%.0f ms%s", milliseconds(render_seconds_),
                  image_current_ ? ""
                  : live_render_ ? " (rendering)"
                                 : " (preview)");
  ImGui::TextUnformatted(render);
  ImGui::SameLine();
  status_.draw();
  widgets_.last_item("status");
}

void ViewApp::draw_menu() {
  const int chosen = menu_.draw();
  // Zero means that nothing was chosen in this frame. Without a stored press there is no handle to
  // give the choice to.
  if (!chosen || !menu_press_) return;
  const MenuPress press = *menu_press_;
  // Cleared before the press is repeated, so that one that throws is not made again with a later
  // choice.
  menu_press_.reset();
  // The press that asked, made again with the choice, as one undo step.
  const Zy::Host::UndoStack::Action step(document_.node().undo_stack());
  // Has to be in place before the press, which leads back to the menu chooser set in the
  // constructor. This time the chooser is to give the choice instead of opening the menu.
  const ViewMenu::Armed armed(menu_, chosen);
  Zy::Host::Viewer& viewer = pane_.viewer();
  // Button 3 is the number handle_button sends for the right button.
  viewer.press(press.x, press.y, 3, press.state);
  viewer.release(press.x, press.y, press.state);
}

void ViewApp::draw_pane_error() {
  const std::string error = pane_.error();
  // Remembers the empty text too, so an error that goes away and comes back is printed again,
  // while one that persists is printed once.
  if (error != shown_pane_error_) {
    shown_pane_error_ = error;
    if (!error.empty()) std::cout << "pane-error " << error << std::endl;
  }
  if (error.empty()) return;
  // Over the pane, behind ImGui's windows and popups.
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  const float w = static_cast<float>(pane_.width());
  const float top = static_cast<float>(pane_.top());
  const float h = static_cast<float>(pane_.height());
  // In a pane 860 wide the text wraps at 860 - 32 - 24 = 804. The floor of 100 keeps the width
  // usable when the pane is narrower than the margins allow for.
  const float margin = 16.0f, wrap = std::max(w - 2 * margin - 24.0f, 100.0f);
  const std::string text = "The image cannot be shown.\n" + error +
                           "\nThe curves stay editable; to mend a file name, choose its node "
                           "in the panel.";
  // Measured with the same wrap width that AddText gets below, or the box behind the text would
  // not match its lines.
  const ImVec2 size = ImGui::CalcTextSize(text.c_str(), nullptr, false, wrap);
  // At the top of the pane, clear of the curves fitted into its middle.
  const ImVec2 at(margin, top + std::min(margin, std::max(0.0f, h - size.y)));
  list->AddRectFilled(ImVec2(at.x - 12, at.y - 10), ImVec2(at.x + size.x + 12, at.y + size.y + 10),
                      IM_COL32(70, 20, 20, 220), 4.0f);
  list->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at, IM_COL32(255, 220, 210, 255),
                text.c_str(), nullptr, wrap);
}

void ViewApp::undo(bool redo) {
  Zy::Host::UndoStack& stack = document_.node().undo_stack();
  const bool done = redo ? stack.redo() : stack.undo();
  status_.show(done ? (redo ? "Redone." : "Undone.")
                    : (redo ? "Nothing to redo." : "Nothing to undo."));
}

// The bits are independent, so Shift and Alt together set both. GLFW's modifiers do not tell left
// from right, so either Alt key comes out as ALT_LEFT.
int ViewApp::viewer_state(int glfw_mods) {
  int state = 0;
  if (glfw_mods & GLFW_MOD_SHIFT) state |= Zy::Image::SHIFT;
  if (glfw_mods & GLFW_MOD_CONTROL) state |= Zy::Image::CTRL;
  if (glfw_mods & GLFW_MOD_ALT) state |= Zy::Image::ALT_LEFT;
  return state;
}

// A merged drag keeps a position but no modifiers, so flush_drag asks for the keys held at that
// moment. Left and right keys fold into GLFW's one bit each, and viewer_state does the rest.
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
      // The factor is a power of 1.25: one notch up gives 1.25 and one down 0.8, so opposite turns
      // cancel out. A wheel turn during a press is ignored, which keeps the view still under a
      // handle being dragged or a pan.
      if (gesture_.kind == Gesture::None && pane_.contains(event.x, event.y) &&
          !panel_has_pointer() && !menu_.open() && !dialogs_.asking())
        pane_.viewer().zoom_about(static_cast<float>(std::pow(1.25, event.scroll)),
                                  pane_.viewer_x(event.x), pane_.viewer_y(event.y));
      break;
  }
}

void ViewApp::handle_key(const InputEvent& event) {
  // Tracked ahead of every early return. If a text field had the keys when Space was released, the
  // flag would otherwise stay set and the next left press would pan.
  if (event.key == GLFW_KEY_SPACE) space_down_ = event.action != GLFW_RELEASE;
  // Repeats pass as well as presses, so a held key goes on stepping or nudging.
  if (event.action == GLFW_RELEASE) return;
  const ImGuiIO& io = ImGui::GetIO();
  // A typed text, a question or the menu (whose own keys ImGui reads) has
  // the keys.
  if (io.WantTextInput || dialogs_.asking() || menu_.open()) return;
  // Only asks the run to stop. track_ stays set, and the app busy, until take_track finds it
  // finished and reads the outcome.
  if (track_ && event.key == GLFW_KEY_ESCAPE) return track_->cancel();
  if (suggestion_ && event.key == GLFW_KEY_ESCAPE) return suggestion_->cancel();
  const bool ctrl = event.mods & GLFW_MOD_CONTROL, shift = event.mods & GLFW_MOD_SHIFT;
  if (ctrl && event.key == GLFW_KEY_S) return shift ? dialogs_.save_as() : dialogs_.save();
  // While busy this falls through, and the tests further down drop the key: frame_key and view_key
  // turn down Ctrl, and the busy() test ends it.
  if (ctrl && event.key == GLFW_KEY_Z && !busy()) return undo(shift);
  if (ctrl && event.key == GLFW_KEY_Q) return dialogs_.close();
  // The Ctrl commands above work even while a widget has the keyboard; from here on ImGui comes
  // first. Frame keys work wherever the pointer is, and the rest need it over the pane.
  if (io.WantCaptureKeyboard || frame_key(event)) return;
  if (!pane_.contains(event.x, event.y) || view_key(event)) return;
  if (busy()) return;  // the track's or suggestion's result would overwrite an edit
  Zy::Host::Viewer& viewer = pane_.viewer();
  const int code = viewer_key(event.key);
  if (!code) return;
  const int state = viewer_state(event.mods);
  // The pointer's place is given first, so that the Viewer has it up to date when the key arrives.
  viewer.hover(pane_.viewer_x(event.x), pane_.viewer_y(event.y));
  viewer.key(code, state);
}

bool ViewApp::frame_key(const InputEvent& event) {
  const bool shift = event.mods & GLFW_MOD_SHIFT, alt = event.mods & GLFW_MOD_ALT;
  if (event.mods & GLFW_MOD_CONTROL) return false;
  int direction = 0;
  // GLFW names the key and not the character, so < arrives as the comma key with Shift. The key
  // gives the direction, and Shift turns a step into a jump to a key.
  if (event.key == GLFW_KEY_COMMA && !alt) direction = -1;
  if (event.key == GLFW_KEY_PERIOD && !alt) direction = 1;
  // Arrows without Alt stay nudges.
  if (alt && event.key == GLFW_KEY_LEFT) direction = -1;
  if (alt && event.key == GLFW_KEY_RIGHT) direction = 1;
  if (!direction) return false;
  if (!shift) {
    timeline_.step(direction);
  } else if (!(direction < 0 ? timeline_.previous_key() : timeline_.next_key())) {
    status_.show(direction < 0 ? "No key before this frame." : "No key after this frame.");
  }
  // Called here because run() notes the frame after the events are handled, so its comparison
  // would miss a change made by a key. It is harmless when no key was found and the frame stayed
  // the same.
  show_frame();
  return true;
}

bool ViewApp::view_key(const InputEvent& event) {
  if (event.mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT)) return false;
  Zy::Host::Viewer& viewer = pane_.viewer();
  switch (event.key) {
    case GLFW_KEY_F:
      viewer.fit();
      return true;
    case GLFW_KEY_1:
    case GLFW_KEY_KP_1:
      // zoom_by multiplies, so the factor is the inverse of the present zoom: at zoom 4, a factor
      // of 0.25 leads back to 1.
      zoom_by(1.0f / viewer.view_zoom());
      return true;
    case GLFW_KEY_EQUAL:  // + without Shift on most layouts
    case GLFW_KEY_KP_ADD:
      zoom_by(2.0f);
      return true;
    case GLFW_KEY_MINUS:
    case GLFW_KEY_KP_SUBTRACT:
      zoom_by(0.5f);
      return true;
    default:
      break;
  }
  // Tested after the zoom keys, as + is often typed with Shift. Letters with Shift are not channel
  // keys and go on to the Viewer.
  if (event.mods & GLFW_MOD_SHIFT) return false;
  const auto channels = channels_for_key(event.key, viewer.channels());
  if (!channels) return false;
  viewer.set_channels(*channels);
  return true;
}

void ViewApp::handle_button(const InputEvent& event) {
  Zy::Host::Viewer& viewer = pane_.viewer();
  const float x = pane_.viewer_x(event.x), y = pane_.viewer_y(event.y);
  if (event.action == GLFW_PRESS) {
    // A click outside an open menu closes it and is the menu's.
    if (gesture_.kind != Gesture::None || !pane_.contains(event.x, event.y) ||
        panel_has_pointer() || dialogs_.asking() || menu_.open())
      return;
    // Panning is settled before the busy() test below, so the view can still be moved during a
    // track. The button is stored because either of two can start a pan, and only its own release
    // ends it.
    const bool pan = event.button == GLFW_MOUSE_BUTTON_MIDDLE ||
                     (event.button == GLFW_MOUSE_BUTTON_LEFT && space_down_);
    if (pan) {
      gesture_.kind = Gesture::Pan;
      gesture_.button = event.button;
      gesture_.last_x = event.x, gesture_.last_y = event.y;
      return;
    }
    if (event.button != GLFW_MOUSE_BUTTON_LEFT && event.button != GLFW_MOUSE_BUTTON_RIGHT) return;
    if (busy()) {
      status_.show(busy_message());
      return;
    }
    gesture_.kind = Gesture::Handles;
    gesture_.button = event.button;
    gesture_.last_x = event.x, gesture_.last_y = event.y;
    // Opened before the press, so that an edit made by the press itself falls into the same undo
    // step as the drag and the release.
    gesture_.action.emplace(document_.node().undo_stack());
    const int state = viewer_state(event.mods);
    viewer.press(x, y, event.button == GLFW_MOUSE_BUTTON_LEFT ? 1 : 3, state);
    // The press may have opened the menu through the chooser. The position is kept in viewer
    // pixels, ready for draw_menu to repeat the press.
    if (menu_.open()) menu_press_ = MenuPress{x, y, state};
    return;
  }
  // A second button released during a gesture does not end it. With no gesture the stored button
  // is 0, the left one, so a stray left release gets through, but it merely resets an empty
  // gesture.
  if (event.action != GLFW_RELEASE || event.button != gesture_.button) return;
  if (gesture_.kind == Gesture::Handles) {
    // Moves from the same batch may still be waiting; without this the handle would be released
    // before it reached the last position.
    flush_drag();
    viewer.release(x, y, viewer_state(event.mods));
  }
  gesture_ = {};
}

void ViewApp::handle_move(const InputEvent& event) {
  switch (gesture_.kind) {
    case Gesture::Pan:
      // Window y grows downwards and the pan's y upwards, hence the swapped difference: moving
      // from y 10 to y 4 pans by +6.
      pane_.viewer().pan_by(static_cast<float>(event.x - gesture_.last_x),
                            static_cast<float>(gesture_.last_y - event.y));
      gesture_.last_x = event.x, gesture_.last_y = event.y;
      break;
    case Gesture::Handles:
      // Moves between two frames make one drag: only the last one shows.
      drag_pending_ = true;
      drag_x_ = event.x, drag_y_ = event.y;
      // Keeps the time of the first move in the batch, so the latency printed is that of the input
      // that waited longest. Zero means no move is waiting.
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
  // Cleared before the Viewer is called, so a drag that throws is not sent again. Both run() and a
  // button's release come here, and the second call finds nothing to do.
  drag_pending_ = false;
  pending_drags_.push_back(drag_time_);
  drag_time_ = 0;
  pane_.viewer().drag(pane_.viewer_x(drag_x_), pane_.viewer_y(drag_y_), viewer_state_now());
}

std::optional<PixelReadout> ViewApp::readout() const {
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  if (!pane_.contains(mouse.x, mouse.y)) return std::nullopt;
  const Zy::Host::Viewer& viewer = pane_.viewer();
  return read_pixel(viewer, viewer.to_image(Zy::Image::Vector2(pane_.viewer_x(mouse.x),
                                                               pane_.viewer_y(mouse.y))));
}

void ViewApp::refresh_render() {
  std::vector<KnobText> knobs = knob_texts(document_.graph());
  const float proxy = pane_.proxy();
  // Generation 0 means nothing was requested yet, so the first call gets past this test whatever
  // the stored values are. After that a request needs a change in the knobs, node, frame or proxy.
  if (generation_ != 0 && knobs == requested_knobs_ && document_.node().name() == requested_node_ &&
      document_.frame() == requested_frame_ && proxy == requested_proxy_)
    return;
  if (!live_render_ && generation_ != 0) {
    // The exact image is of another state now: the preview shows until
    // rendering is turned on again.
    image_current_ = false;
    // The requested_ values are left alone, so the difference remains, and the same comparison
    // asks for the exact image once rendering is turned on again.
    pane_.show_preview();
    return;
  }
  PaneRenderRequest request;
  // Counts up before use, so the first request is 1 and take_render can match a result to the
  // latest request.
  request.generation = ++generation_;
  request.node = document_.node().name();
  request.frame = document_.frame();
  request.proxy = proxy;
  request.knobs = knobs;
  // Moved only after the request has its own copy; the next call compares against this one.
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
  if (!result) return;
  // The textures come once, whether their render is still wanted or not.
  pane_.take_inputs(*result, document_.graph());
  // With generation 7 asked for, a late result 6 has given its textures above, but its image is
  // dropped. The preview stays until 7 arrives.
  if (result->generation != generation_) return;
  image_current_ = true;
  render_seconds_ = result->seconds;
  if (!result->error.empty()) {
    // A broken input fails on every render, so the status line is told only when the text differs
    // from the error the pane already holds.
    if (result->error != pane_.render_error()) status_.fail(result->error);
    pane_.show_error(result->error);
    return;
  }
  pane_.show_exact(*result);
  // Runs from the request to now, so it includes any wait before rendering began; result->seconds,
  // printed beside it, is the render's own time.
  const double since_change =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - requested_at_).count();
  if (request_.timing)
    std::cout << "timing exact-image " << milliseconds(since_change) << " ms (render "
              << milliseconds(result->seconds) << " ms at proxy " << result->proxy << ")"
              << std::endl;
  std::cout << "exact " << result->generation << std::endl;
}

void ViewApp::report_view() {
  const Zy::Host::Viewer& viewer = pane_.viewer();
  const Zy::Image::Vector2 origin = viewer.to_viewer(Zy::Image::Vector2(0.0f, 0.0f));
  char view[96];
  // Nine significant digits are enough to tell any two floats apart, so comparing the printed text
  // is as good as comparing the numbers.
  std::snprintf(view, sizeof view, "view %.9g %.9g %.9g", viewer.view_zoom(),
                pane_.window_x(origin.x), pane_.window_y(origin.y));
  if (view != reported_view_) std::cout << (reported_view_ = view) << std::endl;
  // The flag is needed because reported_frame_ starts at 0, which may be the first frame shown and
  // would then go unreported.
  if (!frame_reported_ || document_.frame() != reported_frame_) {
    reported_frame_ = document_.frame();
    frame_reported_ = true;
    std::cout << "frame " << reported_frame_ << std::endl;
  }
  const auto* iop = dynamic_cast<const Zy::Image::Iop*>(document_.node().op());
  if (!iop || iop->format().empty()) return;  // not known while its image is missing
  const Zy::Image::Box& format = iop->format();
  const Zy::Image::Vector2 low = viewer.to_viewer(Zy::Image::Vector2(format.x(), format.y()));
  const Zy::Image::Vector2 high = viewer.to_viewer(Zy::Image::Vector2(format.r(), format.t()));
  // The rectangle is given by its top left corner in the window, and that corner has the format's
  // low x and high y. Corners at (30, 20) and (830, 620) in viewer pixels give a size of 800 by
  // 600.
  widgets_.record("image", pane_.window_x(low.x), pane_.window_y(high.y), high.x - low.x,
                  high.y - low.y);
}

}  // namespace morvane
