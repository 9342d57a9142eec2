// SPDX-License-Identifier: Apache-2.0
// A track of `morvane view` running on a thread of its own, so that the
// window keeps drawing and taking input: its progress for the frame bar, a
// cancel for Escape, and its result for the window's thread to apply.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "view_background_run.h"
#include "viewer_track.h"

namespace morvane {

class ViewTrackRun {
 public:
  // Starts `track` at once; `wake` is called from the track's thread after
  // every frame and at its end.
  ViewTrackRun(ViewerTrack track, std::function<void()> wake);
  // Cancels the track and waits for its thread.
  ~ViewTrackRun();
  ViewTrackRun(const ViewTrackRun&) = delete;
  ViewTrackRun& operator=(const ViewTrackRun&) = delete;

  // The share of the frames tracked, 0 to 1.
  float progress() const;
  // Asks the track to stop at its next frame; its result is then cancelled.
  void cancel() { cancel_ = true; }
  bool finished() const { return run_.finished(); }
  // Once finished: the result, or the error that stopped the track.
  const Zarn::Morvane::TrackResult& result() const { return result_; }
  const std::string& error() const { return run_.error(); }
  const ViewerTrack& track() const { return track_; }

 private:
  ViewerTrack track_;
  std::function<void()> wake_;
  std::atomic<int> done_{0};
  int total_ = 1;
  std::atomic<bool> cancel_{false};
  Zarn::Morvane::TrackResult result_;  // written by the thread before it finishes
  BackgroundRun run_;                  // last: it runs on everything above
};

}  // namespace morvane
