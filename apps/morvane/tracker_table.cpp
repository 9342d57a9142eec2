// SPDX-License-Identifier: Apache-2.0
// The tracker's table, for the viewer commands.
#include "tracker_table.h"

#include "track/track_job.h"

namespace morvane {
namespace {

// Hands out the tracker through a table of function pointers, reached by the unmangled name
// morvane_tracker. make_job wraps a TrackJob in LoadedTrackJob and returns it as a TrackerJob,
// whose virtual calls forward to the wrapped job.
class LoadedTrackJob : public TrackerJob {
 public:
  LoadedTrackJob(const Zy::Host::Graph& graph, const std::string& node, const std::string& knob,
                 const Zarn::Morvane::TrackRequest& request)
      : job_(graph, node, knob, request) {}
  Zarn::Morvane::TrackResult run(const Zarn::Morvane::TrackObserver& observer) override {
    return job_.run(observer);
  }
  int frames_to_track() const override { return job_.frames_to_track(); }

 private:
  Zarn::Morvane::TrackJob job_;
};

std::unique_ptr<TrackerJob> make_job(const Zy::Host::Graph& graph, const std::string& node,
                                     const std::string& knob,
                                     const Zarn::Morvane::TrackRequest& request) {
  return std::make_unique<LoadedTrackJob>(graph, node, knob, request);
}

}  // namespace
}  // namespace morvane

extern "C" const morvane::TrackerTable* morvane_tracker() {
  // Static, so that the pointer handed out stays valid after the call, for as long as this library
  // is loaded.
  static const morvane::TrackerTable table{MORVANE_VERSION, morvane::make_job,
                                           Zarn::Morvane::apply_track};
  return &table;
}
