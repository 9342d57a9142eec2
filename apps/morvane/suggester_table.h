// SPDX-License-Identifier: Apache-2.0
// The curve suggestions (suggest_pairs of suggest_command.h) as the viewer
// commands reach them: a table exported by the suggestions' library, which
// the viewer loads the first time a suggestion is asked for
// (suggester_library.h). So a draw or a view that suggests nothing loads
// neither OpenCV nor dlib. Only the curve data's plain types cross over.
#pragma once

#include <cstddef>
#include <string>

#include "Zy/Host/Graph.h"
#include "curves/curve_knob_value.h"

namespace morvane {

// The node's srcgrid and dstgrid with the suggestion added, not yet set.
struct SuggestedCurves {
  std::string message;  // the suggestion's sentence: what was found, or why nothing was
  size_t pairs = 0;     // the pairs added
  Zarn::Morvane::CurveKnobValue source;
  Zarn::Morvane::CurveKnobValue destination;
};

// What `morvane suggest` takes as --faces and --max-pairs.
struct SuggestChoices {
  bool faces;
  size_t max_pairs;  // 1 to kMostSuggestedPairs
};

struct SuggesterTable {
  const char* version;  // the build's MORVANE_VERSION
  // As suggested_knobs, at `frame`: throws Zy::Image::Error with a
  // sentence, the knobs untouched.
  SuggestedCurves (*suggest)(Zy::Host::Graph& graph, Zy::Host::Node& node, double frame,
                             const SuggestChoices& choices);
};

}  // namespace morvane

extern "C" const morvane::SuggesterTable* morvane_suggester();
