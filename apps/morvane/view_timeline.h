// SPDX-License-Identifier: Apache-2.0
// The frame bar of `morvane view`: play/stop, buttons to the previous and
// the next key, a box to type a frame into, and a slider over the script's
// frame range with the shown node's key frames marked on it, and the frames
// the last track keyed marked under them. Playing steps through the range
// at a fixed rate and starts again at the first frame.
#pragma once

#include <chrono>
#include <set>
#include <vector>

#include "view_document.h"
#include "view_widget_log.h"

namespace morvane {

class ViewTimeline {
 public:
  ViewTimeline(ViewDocument& document, WidgetLog& widgets)
      : document_(document), widgets_(widgets) {}

  // Draws the bar into the current ImGui window; returns true when the shown
  // frame changed.
  bool draw();
  bool playing() const { return playing_; }
  // Shows the frame `delta` frames on, within the range; false when the
  // shown frame stays.
  bool step(int delta);
  // Shows the shown node's nearest key before (or after) the shown frame;
  // false when there is none.
  bool previous_key();
  bool next_key();
  // Marks `frames` as tracked (until the next track).
  void mark_tracked(const std::vector<int>& frames) { tracked_ = {frames.begin(), frames.end()}; }
  // Seconds until the next frame is due while playing.
  double seconds_to_next_frame() const;

 private:
  bool advance();
  bool show(double frame);

  static constexpr double kFramesPerSecond = 24.0;
  using Clock = std::chrono::steady_clock;

  ViewDocument& document_;
  WidgetLog& widgets_;
  bool playing_ = false;
  std::set<int> tracked_;
  Clock::time_point next_frame_;
};

}  // namespace morvane
