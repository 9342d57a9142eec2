// SPDX-License-Identifier: Apache-2.0
// The viewer's track buttons ("track forward", "track backward", "track
// between keys") as the window and `morvane draw --events` run them: which
// curves of which curve knob they track, over which frames, with a graph of
// the job's own, and what the status line says afterwards. The tracking is
// the tracker's (track/track_job.h, loaded on demand: tracker_library.h);
// this only turns a button into a job.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Zy/Host/Graph.h"
#include "Zy/Host/Viewer.h"
#include "tracker_table.h"

namespace morvane {

enum class TrackButton { Forward, Backward, BetweenKeys };

// The buttons in the order the panel shows them.
inline constexpr TrackButton kTrackButtons[] = {TrackButton::Forward, TrackButton::Backward,
                                                TrackButton::BetweenKeys};

// "track forward", "track backward", "track between keys".
const char* track_button_label(TrackButton button);
// The button of that label, or none.
std::optional<TrackButton> track_button_named(const std::string& label);

// The Morvane curve knobs index point j of curve i as (i << 19) + 8 j.
int point_handle_index(int curve, int point);

// What a track button tracks: the curve knob that holds selected points
// (its curves with a selected point), else the curve knob whose handles the
// viewer shows (srcgrid when both show), all its curves.
struct TrackTarget {
  std::string knob;
  std::vector<int> curves;  // counted from 0; empty: every curve with points
};
// Throws Zy::Image::Error when the node shows no curve knob.
TrackTarget track_target(Zy::Host::Viewer& viewer, Zy::Host::Node& node);

// Makes a new graph of the script (with its Read folders as loaded).
using GraphLoader = std::function<std::unique_ptr<Zy::Host::Graph>()>;

// A graph from `load` holding the document's knob values as they stand,
// unsaved edits included: a job's own, which the viewer's renders never meet.
std::unique_ptr<Zy::Host::Graph> graph_as_document(Zy::Host::Graph& document,
                                                   const GraphLoader& load);

// A job for `button` pressed at `frame` of `node`, a node of `document`:
// forward from the frame to the script's last frame, backward from it to the
// first, or between the knob's keys around it. The job gets a graph of its
// own from `load`, holding the document's knob values as they stand, so the
// viewer's graph and its renders never meet the job's. Throws TrackError
// with a sentence for a range of one frame or no keys around the frame.
struct ViewerTrack {
  std::unique_ptr<Zy::Host::Graph> graph;
  std::unique_ptr<TrackerJob> job;
  Zarn::Morvane::TrackRequest request;
};
ViewerTrack make_viewer_track(TrackButton button, Zy::Host::Graph& document, Zy::Host::Node& node,
                              const TrackTarget& target, double frame, const GraphLoader& load);

// The status line after a track applied: "Tracked dstgrid from frame 1 to
// 24 (24 keyshapes)." followed by the tracker's notes, one line each.
std::vector<std::string> track_report(const ViewerTrack& track,
                                      const Zarn::Morvane::TrackResult& result);

// Runs `button` to its end on this thread and applies the result to `node`
// as one undo step; returns the report's lines. What `morvane draw` does
// with a "panel track ..." line.
std::vector<std::string> run_track_button(TrackButton button, Zy::Host::Viewer& viewer,
                                          Zy::Host::Graph& document, Zy::Host::Node& node,
                                          const GraphLoader& load);

}  // namespace morvane
