// SPDX-License-Identifier: Apache-2.0
// A viewer's track on a thread of its own.
#include "view_track_run.h"

#include <algorithm>

namespace morvane {

ViewTrackRun::ViewTrackRun(ViewerTrack track, std::function<void()> wake)
    : track_(std::move(track)),
      wake_(std::move(wake)),
      total_(std::max(1, track_.job->frames_to_track())) {
  thread_ = std::thread([this] {
    Zarn::Morvane::TrackObserver observer;
    observer.progress = [this](int done, int, int) {
      done_ = done;
      wake_();
    };
    observer.cancelled = [this] { return cancel_.load(); };
    try {
      result_ = track_.job->run(observer);
    } catch (const std::exception& e) {
      error_ = e.what();
    }
    finished_ = true;
    wake_();
  });
}

ViewTrackRun::~ViewTrackRun() {
  cancel_ = true;
  thread_.join();
}

float ViewTrackRun::progress() const {
  return std::min(1.0f, static_cast<float>(done_.load()) / static_cast<float>(total_));
}

}  // namespace morvane
