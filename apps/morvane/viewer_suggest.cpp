// SPDX-License-Identifier: Apache-2.0
// The panel's suggestion, on a graph of its own, set as one undo step.
#include "viewer_suggest.h"

#include "Zy/Image/Error.h"
#include "suggester_library.h"

namespace morvane {

namespace {

// A user's edit of the knob, joined to the action's step.
void set_knob(Zy::Host::Node& node, const std::string& knob,
              const Zarn::Morvane::CurveKnobValue& value) {
  if (!node.set_knob(knob,
                     Zarn::Morvane::curve_knob_text(value, Zarn::Morvane::CurveNumbers::Exact)))
    throw Zy::Image::Error("The curve knob " + node.name() + "." + knob +
                           " did not take the suggested curves.");
}

}  // namespace

// The suggestion renders the inputs: on a graph of its own, so the
// document's knobs stay as they are until both are set.
CurveSuggestion::CurveSuggestion(Zy::Host::Graph& document, Zy::Host::Node& node, double frame,
                                 const GraphLoader& load)
    : graph_(graph_as_document(document, load)),
      node_(graph_->find(node.name())),
      frame_(frame),
      node_name_(node.name()) {
  if (!node_)
    throw Zy::Image::Error("The script as saved has no node " + node_name_ +
                           " to suggest curves for.");
}

SuggestedCurves CurveSuggestion::run() {
  return suggester().suggest(*graph_, *node_, frame_);
}

std::string set_suggested_curves(Zy::Host::Node& node, const SuggestedCurves& suggested) {
  if (suggested.pairs == 0) return suggested.message;
  {
    // Both knobs, one step: curves pair by index.
    const Zy::Host::UndoStack::Action step(node.undo_stack());
    set_knob(node, "srcgrid", suggested.source);
    set_knob(node, "dstgrid", suggested.destination);
  }
  return suggested.message;
}

std::string run_suggest_curves(Zy::Host::Graph& document, Zy::Host::Node& node, double frame,
                               const GraphLoader& load) {
  CurveSuggestion suggestion(document, node, frame, load);
  return set_suggested_curves(node, suggestion.run());
}

}  // namespace morvane
