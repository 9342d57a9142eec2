// SPDX-License-Identifier: Apache-2.0
// A track of one curve knob of a node in a host graph: what `morvane track`
// runs and what the viewer's track buttons run.
//
// A viewer tracks on a thread of its own, so that it stays responsive:
//
//   // On the viewer's thread: a graph of its own for the job, made from the
//   // script's text (with its Read folders set as the document's are),
//   // so that the viewer's renders never meet the job's; its knob takes the
//   // document knob's exact text (saved text rounds to six digits).
//   job_graph->find("Morph")->knob("dstgrid")->read_script(
//       Zy::Host::knob_script_text(*document_knob).c_str());
//   request.curves = selected_curves;  // none selected: every curve
//   auto job = std::make_unique<TrackJob>(*job_graph, "Morph", "dstgrid", request);
//   // On the worker thread:
//   TrackObserver observer;
//   observer.progress = [&](int done, int total, int frame) { frames_done = done; };  // atomics
//   observer.cancelled = [&] { return escape_pressed.load(); };
//   TrackResult result = job->run(observer);
//   // Back on the viewer's thread, on the document's own node:
//   if (!result.cancelled) apply_track(document_node, result);  // one undo step
//   // result.notes: one line per stopped curve or run of lost samples;
//   // result.keyed: the frames to mark on the slider.
//
// Cancelling, or dropping the result, leaves the knob as it was: nothing is
// changed until apply_track. The constructor reads the knob's text, so edits
// of the knob made after it are not part of the track.
#pragma once

#include <memory>
#include <string>

#include "Zy/Host/Graph.h"
#include "graph_frame_source.h"
#include "track_request.h"

namespace Zarn::Morvane {

// The input whose picture a curve knob's curves lie on: 0 (src) for
// "srcgrid", 1 (dst) for "dstgrid". Throws TrackError for another name.
int curve_knob_input(const std::string& knob);

class TrackJob {
 public:
  // Checks the request against `graph` before any pixel is read: the node
  // and its curve knob, the input the knob's curves lie on, a range of two
  // frames or more inside the script's frames (its Root node's, when it has
  // one), the knob's curves and keys, and that every file the input reads
  // opens at every frame. Throws TrackError, or the host's error naming the
  // node and file, with a sentence a person can act on.
  TrackJob(const Zy::Host::Graph& graph, const std::string& node, const std::string& knob,
           const TrackRequest& request);

  // Tracks; may run on any one thread, which alone uses the graph meanwhile.
  // Throws TrackError or the host's error for a frame that cannot be read.
  TrackResult run(const TrackObserver& observer = {});

  // The frames run() tracks, for a progress bar: the range's length, twice
  // between keys.
  int frames_to_track() const;
  const std::string& node() const { return node_; }
  const std::string& knob() const { return knob_; }

 private:
  std::string node_;
  std::string knob_;
  std::string text_;  // the knob's value when the job was made
  TrackRequest request_;
  std::unique_ptr<GraphFrameSource> source_;
};

// Gives the result's knob of `node` its tracked value: one undo step, named
// after the knob, that undoes the whole track. Does nothing for a cancelled
// result.
void apply_track(Zy::Host::Node& node, const TrackResult& result);

}  // namespace Zarn::Morvane
