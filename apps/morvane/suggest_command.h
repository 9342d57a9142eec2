// SPDX-License-Identifier: Apache-2.0
// `morvane suggest`: adds suggested curve pairs to a Morvane node of a
// script, from its two input images at one frame, and saves the script.
#pragma once

#include <cstddef>
#include <optional>

#include "Zy/Host/Graph.h"
#include "command_requests.h"
#include "curves/curve_knob_value.h"
#include "suggest/suggest.h"

namespace morvane {

struct SuggestedPairs {
  Zarn::Morvane::Suggestion suggestion;  // its message says what was found
  size_t first = 0;                      // the index of the first pair added
};

// The node's srcgrid and dstgrid with the suggestion added, not yet set.
struct SuggestedKnobs {
  SuggestedPairs added;
  Zarn::Morvane::CurveKnobValue source;
  Zarn::Morvane::CurveKnobValue destination;
};

// What suggest_pairs adds, left for the caller to set (the viewer sets both
// knobs as one undo step); the same errors, and the knobs are untouched.
SuggestedKnobs suggested_knobs(Zy::Host::Graph& graph, Zy::Host::Node& node,
                               std::optional<double> frame, bool faces, size_t max_pairs);

// Adds suggested curve pairs to the curve knobs of Morvane node `node` of
// `graph`, as `morvane suggest` does: its two inputs rendered at `frame`
// (none: the Root's first frame, else 1), the pairs added after the curves
// as they stand there and to every keyshape, the border kept pinned where
// both sets pin it. Throws Zy::Image::Error with a sentence, and
// Zarn::Morvane::SuggestError for faces where they are not available;
// then the knobs are as they were.
SuggestedPairs suggest_pairs(Zy::Host::Graph& graph, Zy::Host::Node& node,
                             std::optional<double> frame, bool faces, size_t max_pairs);

// Suggests and saves; returns the exit status. Errors go to the standard
// error stream as sentences, and then nothing is saved.
int run_suggest(const SuggestRequest& request);

}  // namespace morvane
