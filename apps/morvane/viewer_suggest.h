// SPDX-License-Identifier: Apache-2.0
// The panel's "suggest curves" button as the window and `morvane draw
// --events` run it: the suggestion for the node's two inputs at the frame
// shown (the suggestions' own, loaded on demand: suggester_library.h), added
// to both curve sets as one undo step.
#pragma once

#include <memory>
#include <string>

#include "Zy/Host/Graph.h"
#include "suggester_table.h"
#include "viewer_track.h"

namespace morvane {

inline constexpr const char* kSuggestCurvesLabel = "suggest curves";

// `morvane suggest`'s defaults: no faces, its usual number of pairs.
SuggestChoices default_suggest_choices();

// The choices a "panel suggest curves" line gives after the label, in the
// command line's words: "--faces" and "--max-pairs N", in any order, each at
// most once. Throws Zy::Image::Error with a sentence for anything else.
SuggestChoices suggest_choices_from(const std::string& options);

// A suggestion for `node`, a Morvane node of `document`, at `frame`: made on
// the document's thread from a graph of its own (made by `load` with the
// document's knob values), so that it can run on another thread while the
// document goes on. Throws Zy::Image::Error with a sentence when the saved
// script has no such node.
class CurveSuggestion {
 public:
  CurveSuggestion(Zy::Host::Graph& document, Zy::Host::Node& node, double frame,
                  const SuggestChoices& choices, const GraphLoader& load);
  // The node's curve sets with the suggestion added, not yet set: about a
  // second of work. Throws Zy::Image::Error with a sentence when the node
  // lacks an input.
  SuggestedCurves run();
  const std::string& node_name() const { return node_->name(); }

 private:
  std::unique_ptr<Zy::Host::Graph> graph_;
  Zy::Host::Node* node_;
  double frame_;
  SuggestChoices choices_;
};

// Sets `suggested` on the node's srcgrid and dstgrid as one undo step (none
// when no pairs were found). Returns the status line, the suggestion's
// sentence: the pairs found, or why there are none.
std::string set_suggested_curves(Zy::Host::Node& node, const SuggestedCurves& suggested);

// The three in a row, on this thread.
std::string run_suggest_curves(Zy::Host::Graph& document, Zy::Host::Node& node, double frame,
                               const SuggestChoices& choices, const GraphLoader& load);

}  // namespace morvane
