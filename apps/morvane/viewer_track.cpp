// SPDX-License-Identifier: Apache-2.0
// The viewer's track buttons turned into tracker jobs.
#include "viewer_track.h"

#include <cmath>
#include <set>

#include "Zy/Host/HostKnobs.h"
#include "Zy/Image/Error.h"
#include "tracker_library.h"
#include "view_renderer.h"

namespace morvane {

using Zarn::Morvane::TrackDirection;
using Zarn::Morvane::TrackError;
using Zarn::Morvane::TrackResult;

namespace {

// Turns a press of a track button into a finished track on the document's node. The viewer's
// handles decide the knob and curves, the button and the shown frame decide the frame range, and
// the job is then built on a separate graph that carries the document's current knob values. Only
// after the job has run is its result applied to the document's own node, so a job that throws
// leaves that node as it was. The order of this list matters: where neither knob has a selected
// point, the first one shown is taken.
constexpr const char* kCurveKnobs[] = {"srcgrid", "dstgrid"};

// Whether `handle` is one of the knob's point handles.
bool is_point(const Zy::Host::Handle& handle) {
  // Indices from point_handle_index are multiples of 8, so their low three bits are zero;
  // selectable handles with any other remainder are passed over.
  return handle.kind == Zy::Image::Knob::SELECTABLE && (handle.index & 7) == 0;
}

// The knob's keys at or before `frame` and after it, the range between them.
std::pair<int, int> keys_around(Zy::Image::Knob& knob, const std::string& name, int frame) {
  std::set<int> keys;
  knob.collect_key_frames(keys);
  // With keys 1, 10 and 20, frame 10 gives 10 to 20, and so does frame 20 through the step back
  // below. Frames 0 and 25 throw, as does a single key, which has no partner on either side. With
  // no keys count() is 0, so begin() is never decremented.
  auto after = keys.upper_bound(frame);
  // On the last key, the keys before it and it.
  if (after == keys.end() && keys.count(frame)) --after;
  if (after == keys.begin() || after == keys.end())
    throw TrackError("\"track between keys\" needs a key of " + name +
                     " before and after frame " + std::to_string(frame) + "; its keys are " +
                     (keys.empty() ? std::string("none")
                                   : [&keys] {
                                       std::string list;
                                       for (int k : keys)
                                         list += (list.empty() ? "" : ", ") + std::to_string(k);
                                       return list;
                                     }()) +
                     ".");
  return {*std::prev(after), *after};
}

}  // namespace

const char* track_button_label(TrackButton button) {
  switch (button) {
    case TrackButton::Forward:
      return "track forward";
    case TrackButton::Backward:
      return "track backward";
    case TrackButton::BetweenKeys:
      return "track between keys";
  }
  return "";
}

std::optional<TrackButton> track_button_named(const std::string& label) {
  for (TrackButton button : kTrackButtons)
    if (label == track_button_label(button)) return button;
  return std::nullopt;
}

int point_handle_index(int curve, int point) {
  // Point 3 of curve 2 gives 2 * 524288 + 24 = 1048600, and shifting that right by 19 gives curve
  // 2 again. Points up to 65535 stay below bit 19; a higher one would run into the curve's bits.
  return static_cast<int>((static_cast<unsigned>(curve) << 19) + 8u * static_cast<unsigned>(point));
}

TrackTarget track_target(Zy::Host::Viewer& viewer, Zy::Host::Node& node) {
  const Zy::Host::HandleRegistry& handles = viewer.registered_handles();
  TrackTarget shown;
  for (const char* name : kCurveKnobs) {
    const Zy::Image::Knob* knob = node.knob(name);
    if (!knob) continue;
    // A set, so that several selected points of one curve name it once and the curves come out in
    // ascending order.
    std::set<int> curves;
    bool registered = false;
    for (const Zy::Host::Handle& h : handles.handles()) {
      if (h.knob != knob || !is_point(h)) continue;
      registered = true;
      if (viewer.is_selected(h.key())) curves.insert(h.index >> 19);
    }
    // A selection ends the search at once, so selected dstgrid points win over a srcgrid that is
    // merely shown.
    if (!curves.empty()) return {name, std::vector<int>(curves.begin(), curves.end())};
    if (registered && shown.knob.empty()) shown.knob = name;
  }
  if (shown.knob.empty())
    throw Zy::Image::Error("The node " + node.name() +
                           " shows no curves to track: show a curve set first.");
  return shown;
}

std::unique_ptr<Zy::Host::Graph> graph_as_document(Zy::Host::Graph& document,
                                                   const GraphLoader& load) {
  std::unique_ptr<Zy::Host::Graph> graph = load();
  // Nodes and knobs that the loaded graph lacks are skipped without an error.
  for (const KnobText& text : knob_texts(document))
    if (Zy::Host::Node* copy = graph->find(text.node))
      if (Zy::Image::Knob* knob = copy->knob(text.knob)) knob->read_script(text.text.c_str());
  return graph;
}

ViewerTrack make_viewer_track(TrackButton button, Zy::Host::Graph& document, Zy::Host::Node& node,
                              const TrackTarget& target, double frame, const GraphLoader& load) {
  const auto range = document.frame_range();
  // A document without a frame range counts as frame 1 alone.
  const int first = range ? range->first : 1, last = range ? range->last : 1;
  const int shown = static_cast<int>(std::lround(frame));
  ViewerTrack track;
  track.request.curves = target.curves;
  switch (button) {
    case TrackButton::Forward:
      track.request.first = shown, track.request.last = last;
      break;
    case TrackButton::Backward:
      track.request.first = first, track.request.last = shown;
      track.request.direction = TrackDirection::Backward;
      break;
    case TrackButton::BetweenKeys: {
      // The knob is dereferenced unchecked, so the target must name a knob of this node, as one
      // from track_target does. The keys are read from the document's node and are not clipped to
      // the script's range.
      const auto [from, to] = keys_around(*node.knob(target.knob), target.knob, shown);
      track.request.first = from, track.request.last = to;
      track.request.direction = TrackDirection::Between;
      break;
    }
  }
  // Pressing forward on the last frame, say 24 of 1 to 24, gives 24 to 24 and throws here, before
  // a graph is loaded. Two keys are always distinct and ascending, so the between case passes.
  if (track.request.first >= track.request.last)
    throw TrackError(std::string("\"") + track_button_label(button) + "\" at frame " +
                     std::to_string(shown) + " has no frames to track: the script's frames are " +
                     std::to_string(first) + " to " + std::to_string(last) + ".");
  track.graph = graph_as_document(document, load);
  // The node is passed by name because the job works on its counterpart in track.graph.
  // ViewerTrack declares the graph before the job, so the job is destroyed first.
  track.job = tracker().make_job(*track.graph, node.name(), target.knob, track.request);
  return track;
}

std::vector<std::string> track_report(const ViewerTrack& track, const TrackResult& result) {
  std::vector<std::string> lines;
  lines.push_back("Tracked " + result.knob + " from frame " + std::to_string(track.request.first) +
                  " to " + std::to_string(track.request.last) + " (" +
                  std::to_string(result.keyed.size()) + " keyshapes).");
  for (const std::string& note : result.notes) lines.push_back(note);
  return lines;
}

std::vector<std::string> run_track_button(TrackButton button, Zy::Host::Viewer& viewer,
                                          Zy::Host::Graph& document, Zy::Host::Node& node,
                                          const GraphLoader& load) {
  ViewerTrack track =
      make_viewer_track(button, document, node, track_target(viewer, node), viewer.frame(), load);
  const TrackResult result = track.job->run({});
  tracker().apply_track(node, result);
  return track_report(track, result);
}

}  // namespace morvane
