// SPDX-License-Identifier: Apache-2.0
// Play/stop, the frame slider with its key marks, and the frame box.
#include "view_timeline.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace morvane {

bool ViewTimeline::draw() {
  const auto range = document_.frame_range();
  // advance() runs only while playing and moves the frame before the widgets read it, so they draw
  // the new one.
  bool changed = playing_ && advance();
  if (ImGui::Button(playing_ ? "Stop" : "Play", ImVec2(48, 0))) {
    // A range of a single frame cannot be played, so the button then leaves playing off.
    playing_ = !playing_ && range.last > range.first;
    // Due at once: the next draw already steps.
    next_frame_ = Clock::now();
  }
  // Has to follow its button directly, because it reads the rectangle of ImGui's last item.
  widgets_.last_item("play");
  ImGui::SameLine();
  if (ImGui::ArrowButton("##previous key", ImGuiDir_Left)) changed |= previous_key();
  widgets_.last_item("previous-key");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("The previous key (< or Alt+Shift+Left)");
  ImGui::SameLine();
  if (ImGui::ArrowButton("##next key", ImGuiDir_Right)) changed |= next_key();
  widgets_.last_item("next-key");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("The next key (> or Alt+Shift+Right)");
  ImGui::SameLine();

  int frame = static_cast<int>(std::lround(document_.frame()));
  ImGui::SetNextItemWidth(70);
  // Steps of 0 leave out the box's plus and minus buttons. The number typed counts only on Enter,
  // and is then brought into the range: 250 in a range of 1 to 100 shows frame 100.
  if (ImGui::InputInt("##frame", &frame, 0, 0, ImGuiInputTextFlags_EnterReturnsTrue)) {
    document_.set_frame(std::clamp(frame, range.first, range.last));
    changed = true;
  }
  widgets_.last_item("frame");
  ImGui::SameLine();

  ImGui::SetNextItemWidth(-1);
  // Read again, as the box above may just have changed the frame.
  int slider = static_cast<int>(std::lround(document_.frame()));
  if (ImGui::SliderInt("##frames", &slider, range.first, range.last, "%d") &&
      slider != document_.frame()) {
    document_.set_frame(slider);
    changed = true;
  }
  widgets_.last_item("frames");
  // Key marks where ImGui's integer slider puts the grab's centre for a frame.
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  const float padding = 2.0f;
  const float length = max.x - min.x - 2 * padding;
  const int steps = range.last - range.first;
  // The grab is one frame's share of the length, but not below the style's minimum. With 300
  // pixels for frames 1 to 100 the share is 3, so a minimum of 12 wins.
  const float grab =
      std::max(length / static_cast<float>(steps + 1), ImGui::GetStyle().GrabMinSize);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The grab's centre travels only length - grab. With the 300 and 12 above, frame 1 lies at min.x
  // + 8 and frame 100 at min.x + 296. A range of one frame has no steps to divide by, so its mark
  // takes the left end.
  const auto mark_x = [&](int frame) {
    const float t =
        steps > 0 ? static_cast<float>(frame - range.first) / static_cast<float>(steps) : 0.0f;
    return min.x + padding + grab / 2 + t * (length - grab);
  };
  // Tracked frames: a green bar along the slider's top edge.
  for (int frame : tracked_) {
    if (frame < range.first || frame > range.last) continue;
    const float x = mark_x(frame);
    draw->AddRectFilled(ImVec2(x - 2, min.y), ImVec2(x + 2, min.y + 3),
                        IM_COL32(90, 220, 120, 255));
  }
  for (int key : document_.key_frames()) {
    // Keys may lie outside the script's range, where a mark would fall beyond the slider.
    if (key < range.first || key > range.last) continue;
    const float x = mark_x(key);
    draw->AddTriangleFilled(ImVec2(x - 4, max.y), ImVec2(x + 4, max.y), ImVec2(x, max.y - 6),
                            IM_COL32(255, 200, 40, 255));
  }
  return changed;
}

// The common end of step() and the key jumps: an unchanged frame is not set again, and the result
// tells the caller so.
bool ViewTimeline::show(double frame) {
  if (frame == document_.frame()) return false;
  document_.set_frame(frame);
  return true;
}

// Counts from the nearest whole frame and stops at the ends: in a range up to 100, a step of 5
// from 98 shows 100, and another one returns false.
bool ViewTimeline::step(int delta) {
  const auto range = document_.frame_range();
  const long frame = std::lround(document_.frame()) + delta;
  return show(static_cast<double>(std::clamp<long>(frame, range.first, range.last)));
}

// Rounding up keeps a key just below a fractional frame within reach: from 10.5 the search starts
// at 11, so the key before it may be 10. From 10 itself, key 10 is passed over.
bool ViewTimeline::previous_key() {
  const std::set<int> keys = document_.key_frames();
  const auto after = keys.lower_bound(static_cast<int>(std::ceil(document_.frame())));
  if (after == keys.begin()) return false;
  return show(*std::prev(after));
}

// The mirror of previous_key(): rounding down makes 11 reachable from 10.5, while from 11 the
// search goes past 11.
bool ViewTimeline::next_key() {
  const std::set<int> keys = document_.key_frames();
  const auto after = keys.upper_bound(static_cast<int>(std::floor(document_.frame())));
  if (after == keys.end()) return false;
  return show(*after);
}

// Moves at most one frame per call, so slow drawing slows the playing down instead of skipping
// frames.
bool ViewTimeline::advance() {
  const Clock::time_point now = Clock::now();
  if (now < next_frame_) return false;
  const auto range = document_.frame_range();
  const int frame = static_cast<int>(std::lround(document_.frame()));
  document_.set_frame(frame >= range.last ? range.first : frame + 1);
  // Counting from the due time keeps the rate steady when a draw is slightly late: due at 1.000
  // and drawn at 1.010, the next is due at about 1.042. After a long stall `now` wins, so missed
  // frames are not rushed through.
  next_frame_ =
      std::max(now, next_frame_ + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(1.0 / kFramesPerSecond)));
  return true;
}

// An overdue frame gives 0, not a negative wait.
double ViewTimeline::seconds_to_next_frame() const {
  return std::max(0.0, std::chrono::duration<double>(next_frame_ - Clock::now()).count());
}

}  // namespace morvane
