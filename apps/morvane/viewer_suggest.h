// SPDX-License-Identifier: Apache-2.0
// The panel's "suggest curves" button as the window and `morvane draw
// --events` run it: the suggestion for the node's two inputs at the frame
// shown (the suggestions' own, loaded on demand: suggester_library.h), added
// to both curve sets as one undo step.
#pragma once

#include <string>

#include "Zy/Host/Graph.h"
#include "viewer_track.h"

namespace morvane {

inline constexpr const char* kSuggestCurvesLabel = "suggest curves";

// Suggests curve pairs for `node`, a Morvane node of `document`, at `frame`,
// from a graph of its own made by `load` with the document's knob values,
// and adds them to the node's srcgrid and dstgrid as one undo step (none
// when none were found). Returns the status line, the suggestion's sentence:
// the pairs found, or why there are none. Throws Zy::Image::Error
// with a sentence when the node lacks an input.
std::string run_suggest_curves(Zy::Host::Graph& document, Zy::Host::Node& node, double frame,
                               const GraphLoader& load);

}  // namespace morvane
