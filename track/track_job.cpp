// SPDX-License-Identifier: Apache-2.0
// A curve knob's track through a host graph.
#include "track_job.h"

#include "Zy/Host/HostKnobs.h"
#include "knob_track.h"

namespace Zarn::Morvane {

// Ties a curve track to a node of a host graph. The TrackJob constructor finds the node and its
// knob, takes the knob's text, checks the request against it and then builds the frame source;
// run() tracks from that text and source, and apply_track writes the result back. The knob's name
// decides which input the pictures come from.
int curve_knob_input(const std::string& knob) {
  if (knob == "srcgrid") return 0;
  if (knob == "dstgrid") return 1;
  throw TrackError("The knob '" + knob +
                   "' is not a curve knob: the curves are in srcgrid (on input src) and dstgrid "
                   "(on input dst).");
}

TrackJob::TrackJob(const Zy::Host::Graph& graph, const std::string& node, const std::string& knob,
                   const TrackRequest& request)
    : node_(node), knob_(knob), request_(request) {
  Zy::Host::Node* found = graph.find(node);
  if (!found) throw TrackError("The script has no node named " + node + ".");
  const int input = curve_knob_input(knob);
  Zy::Image::Knob* curves = found->knob(knob);
  if (!curves || std::string(curves->class_name()) != "Grid_Knob")
    throw TrackError("Node " + node + " (class " + found->class_name() +
                     ") has no curve knob named " + knob + ".");
  text_ = Zy::Host::knob_script_text(*curves);
  check_track(knob, text_, request);
  // A graph without a frame range skips this check. With a script of 1-100, a request for 90-110
  // fails because 110 is past the end.
  if (const auto& range = graph.frame_range();
      range && (request.first < range->first || request.last > range->last))
    throw TrackError("The frames " + std::to_string(request.first) + "-" +
                     std::to_string(request.last) + " reach outside the script's frames " +
                     std::to_string(range->first) + "-" + std::to_string(range->last) +
                     " (its Root node's first_frame and last_frame).");
  source_ = std::make_unique<GraphFrameSource>(graph, *found, input);
  source_->check_frames(request.first, request.last);
}

TrackResult TrackJob::run(const TrackObserver& observer) {
  return track_knob(knob_, text_, *source_, request_, observer);
}

int TrackJob::frames_to_track() const {
  const int span = request_.last - request_.first;
  // The starting frame is not counted: 1 to 11 gives 10, and 20 for Between, which covers the
  // range in both directions.
  return request_.direction == TrackDirection::Between ? 2 * span : span;
}

void apply_track(Zy::Host::Node& node, const TrackResult& result) {
  if (result.cancelled) return;
  node.set_knob(result.knob, result.knob_text);
}

}  // namespace Zarn::Morvane
