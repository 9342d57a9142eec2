// SPDX-License-Identifier: Apache-2.0
// The program's panel buttons by label.
#include "panel_commands.h"

#include "Zy/Image/Error.h"
#include "curve_set_commands.h"
#include "viewer_suggest.h"

namespace morvane {

std::vector<std::string> panel_command_labels() {
  std::vector<std::string> labels;
  for (TrackButton button : kTrackButtons) labels.emplace_back(track_button_label(button));
  for (CurveSetCommand command : kCurveSetCommands)
    labels.emplace_back(curve_set_command_label(command));
  labels.emplace_back(kSuggestCurvesLabel);
  return labels;
}

std::vector<std::string> run_panel_command(const std::string& label, Zy::Host::Viewer& viewer,
                                           Zy::Host::Graph& document, const GraphLoader& load) {
  Zy::Host::Node* node = viewer.node();
  // The null test comes first, and the message repeats it, since a viewer may show no node at all.
  if (!node || node->class_name() != "Morvane")
    throw Zy::Image::Error("\"" + label +
                           "\" is a button of Morvane nodes, and the node shown is " +
                           (node ? "a " + node->class_name() + " node" : "none") + ".");
  // Labels are tried in turn: tracking buttons, curve set commands, then the suggestion. A
  // tracking button may return several lines; the other two wrap their single line in a vector.
  if (const auto button = track_button_named(label))
    return run_track_button(*button, viewer, document, *node, load);
  if (const auto command = curve_set_command_named(label))
    return {run_curve_set_command(*command, *node)};
  const std::string suggest = kSuggestCurvesLabel;
  // The label matches alone or followed by a space and choices; the space keeps a longer word with
  // the same beginning from matching. What follows the label, its leading space included, goes to
  // suggest_choices_from, and the bare label passes an empty string.
  if (label == suggest || label.rfind(suggest + " ", 0) == 0)
    return {run_suggest_curves(document, *node, viewer.frame(),
                               suggest_choices_from(label.substr(suggest.size())), load)};
  std::string known;
  // Built from the same list that panel_command_labels returns. The separator carries the next
  // opening quote, so two labels A and B read "A", "B".
  for (const std::string& each : panel_command_labels())
    known += (known.empty() ? "\"" : ", \"") + each + "\"";
  throw Zy::Image::Error("no panel command is called \"" + label + "\"; the commands are " + known +
                         ".");
}

}  // namespace morvane
