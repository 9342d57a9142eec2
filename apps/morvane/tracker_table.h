// SPDX-License-Identifier: Apache-2.0
// The tracker (track/track_job.h) as the viewer commands reach it: a table
// exported by the track command's library, which the viewer loads the first
// time a track is asked for (tracker_library.h). So a draw or a view that
// tracks nothing loads none of OpenCV's tracking libraries. Only the
// tracker's plain types (track/track_request.h) cross over.
#pragma once

#include <memory>
#include <string>

#include "Zy/Host/Graph.h"
#include "track/track_request.h"

namespace morvane {

// A TrackJob of the tracker's library.
class TrackerJob {
 public:
  virtual ~TrackerJob() = default;
  // As TrackJob::run and TrackJob::frames_to_track.
  virtual Zarn::Morvane::TrackResult run(const Zarn::Morvane::TrackObserver& observer) = 0;
  virtual int frames_to_track() const = 0;
};

struct TrackerTable {
  const char* version;  // the build's MORVANE_VERSION
  // As TrackJob's constructor: throws TrackError or the host's error.
  std::unique_ptr<TrackerJob> (*make_job)(const Zy::Host::Graph& graph, const std::string& node,
                                          const std::string& knob,
                                          const Zarn::Morvane::TrackRequest& request);
  // As apply_track: one undo step.
  void (*apply_track)(Zy::Host::Node& node, const Zarn::Morvane::TrackResult& result);
};

}  // namespace morvane

extern "C" const morvane::TrackerTable* morvane_tracker();
