// SPDX-License-Identifier: Apache-2.0
// The suggestions' table, for the viewer commands.
#include "suggester_table.h"

#include "suggest_command.h"

namespace morvane {
namespace {

SuggestedCurves suggest(Zy::Host::Graph& graph, Zy::Host::Node& node, double frame,
                        const SuggestChoices& choices) {
  SuggestedKnobs knobs = suggested_knobs(graph, node, frame, choices.faces, choices.max_pairs);
  return {knobs.added.suggestion.message, knobs.added.suggestion.source.curves.size(),
          std::move(knobs.source), std::move(knobs.destination)};
}

}  // namespace
}  // namespace morvane

extern "C" const morvane::SuggesterTable* morvane_suggester() {
  // BLAS runs serially already: the viewer commands set it when loaded.
  static const morvane::SuggesterTable table{MORVANE_VERSION, morvane::suggest};
  return &table;
}
