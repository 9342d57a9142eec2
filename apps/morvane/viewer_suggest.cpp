// SPDX-License-Identifier: Apache-2.0
// The panel's suggestion, on a graph of its own, set as one undo step.
#include "viewer_suggest.h"

#include <sstream>

#include "Zy/Image/Error.h"
#include "command_requests.h"
#include "suggester_library.h"

namespace morvane {

namespace {

// A user's edit of the knob, joined to the action's step.
void set_knob(Zy::Host::Node& node, const std::string& knob,
              const Zarn::Morvane::CurveKnobValue& value) {
  // The value travels as text, written with exact numbers so that the curves are not rounded on
  // the way. A knob that refuses it raises an error instead of passing unnoticed.
  if (!node.set_knob(knob,
                     Zarn::Morvane::curve_knob_text(value, Zarn::Morvane::CurveNumbers::Exact)))
    throw Zy::Image::Error("The curve knob " + node.name() + "." + knob +
                           " did not take the suggested curves.");
}

// `why` completes the sentence after the comma, as in: not "--face". It does not return, so
// callers need no path for going on with bad options.
[[noreturn]] void refuse_options(const std::string& why) {
  throw Zy::Image::Error("\"" + std::string(kSuggestCurvesLabel) +
                         "\" takes --faces and --max-pairs N (1 to " +
                         std::to_string(kMostSuggestedPairs) + "), " + why + ".");
}

}  // namespace

SuggestChoices default_suggest_choices() {
  // Taken from a default-constructed request, so the defaults are kept in one place.
  const SuggestRequest defaults;
  return {defaults.faces, defaults.max_pairs};
}

// Starts from the defaults and overrides what the words name; an empty line returns the defaults.
// The two flags record what has been seen, so a repeated option fails both tests and reaches the
// last branch.
SuggestChoices suggest_choices_from(const std::string& options) {
  SuggestChoices choices = default_suggest_choices();
  bool faces = false, pairs = false;
  std::istringstream words(options);
  std::string word;
  while (words >> word) {
    if (word == "--faces" && !faces) {
      choices.faces = faces = true;
    } else if (word == "--max-pairs" && !pairs) {
      std::string count;
      if (!(words >> count)) refuse_options("and --max-pairs is given no number");
      // Four digits at most keep std::stoul from overflowing. "12x", "-3" and "00012" all become
      // 0, which the range check refuses, while "0012" is read as 12.
      const bool digits =
          count.size() <= 4 && count.find_first_not_of("0123456789") == std::string::npos;
      const size_t n = digits ? std::stoul(count) : 0;
      if (n < 1 || n > kMostSuggestedPairs) refuse_options("not --max-pairs " + count);
      choices.max_pairs = n;
      pairs = true;
    } else {
      const bool repeated = word == "--faces" || word == "--max-pairs";
      refuse_options(repeated ? "each once, not " + word + " twice" : "not \"" + word + "\"");
    }
  }
  return choices;
}

// The suggestion renders the inputs: on a graph of its own, so the
// document's knobs stay as they are until both are set.
CurveSuggestion::CurveSuggestion(Zy::Host::Graph& document, Zy::Host::Node& node, double frame,
                                 const SuggestChoices& choices, const GraphLoader& load)
    : graph_(graph_as_document(document, load)),
      node_(graph_->find(node.name())),
      frame_(frame),
      choices_(choices) {
  // The node is looked up by name in the graph made here, not in the document. It points into the
  // graph held by graph_, so it stays valid when the suggestion is moved to another owner.
  if (!node_)
    throw Zy::Image::Error("The script as saved has no node " + node.name() +
                           " to suggest curves for.");
}

// Works on the graph made by the constructor and only returns the curves; set_suggested_curves()
// is what changes the document's node.
SuggestedCurves CurveSuggestion::run() {
  return suggester().suggest(*graph_, *node_, frame_, choices_);
}

std::string set_suggested_curves(Zy::Host::Node& node, const SuggestedCurves& suggested) {
  // Returns before an undo step is opened, so a suggestion without pairs leaves both knobs and the
  // undo history alone.
  if (suggested.pairs == 0) return suggested.message;
  {
    // Both knobs, one step: curves pair by index.
    const Zy::Host::UndoStack::Action step(node.undo_stack());
    // Each value is the whole curve set, the existing curves with the new ones added, so setting
    // it replaces the knob's content without losing curves.
    set_knob(node, "srcgrid", suggested.source);
    set_knob(node, "dstgrid", suggested.destination);
  }
  return suggested.message;
}

// Does everything before returning, so the caller waits for the suggestion. ViewSuggestRun takes
// the same CurveSuggestion and does the middle step on its own thread.
std::string run_suggest_curves(Zy::Host::Graph& document, Zy::Host::Node& node, double frame,
                               const SuggestChoices& choices, const GraphLoader& load) {
  CurveSuggestion suggestion(document, node, frame, choices, load);
  return set_suggested_curves(node, suggestion.run());
}

}  // namespace morvane
