// SPDX-License-Identifier: Apache-2.0
// A viewer's track on a thread of its own.
#include "view_track_run.h"

#include <algorithm>

namespace morvane {

ViewTrackRun::ViewTrackRun(ViewerTrack track, std::function<void()> wake)
    : track_(std::move(track)),
      wake_(std::move(wake)),
      total_(std::max(1, track_.job->frames_to_track())),
      run_(
          [this] {
            Zarn::Morvane::TrackObserver observer;
            observer.progress = [this](int done, int, int) {
              done_ = done;
              wake_();
            };
            observer.cancelled = [this] { return cancel_.load(); };
            result_ = track_.job->run(observer);
          },
          wake_) {}

ViewTrackRun::~ViewTrackRun() {
  cancel_ = true;  // then run_ waits for the thread
}

float ViewTrackRun::progress() const {
  return std::min(1.0f, static_cast<float>(done_.load()) / static_cast<float>(total_));
}

}  // namespace morvane
