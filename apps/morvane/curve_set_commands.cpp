// SPDX-License-Identifier: Apache-2.0
// The panel's whole-set commands.
#include "curve_set_commands.h"

#include "Zy/Image/Error.h"
#include "Zy/Image/Iop.h"
#include "curve_knob_edits.h"
#include "curves/curve_set_edits.h"

namespace morvane {

using Zarn::Morvane::CurveKnobValue;

namespace {

// A user's edit of the knob: an undo step, joined to the action's.
void set_knob(Zy::Host::Node& node, const std::string& knob, const CurveKnobValue& value) {
  // Exact numbers, so that a command doesn't round the points it leaves alone. A refusal by the
  // node becomes an exception, because the caller gets no other sign of it.
  if (!node.set_knob(knob,
                     Zarn::Morvane::curve_knob_text(value, Zarn::Morvane::CurveNumbers::Exact)))
    throw Zy::Image::Error("The curve knob " + node.name() + "." + knob +
                           " did not take the curves made for it.");
}

size_t curve_count(const CurveKnobValue& value) {
  return value.current.curves.size();
}

// The size of the node's src input, at full size.
std::pair<int, int> input_size(Zy::Host::Node& node) {
  // The cast gives null both for an empty input and for one that is no Iop, so both end in the
  // error below.
  auto* input = dynamic_cast<Zy::Image::Iop*>(node.op()->input(0));
  if (!input)
    throw Zy::Image::Error("\"pin the border\" pins the border at the size of " + node.name() +
                           "'s src input, and nothing is on it.");
  // Validated before the format is read, so that the size is the input's present one.
  input->validate(true);
  return {input->full_size_format().width(), input->full_size_format().height()};
}

}  // namespace

const char* curve_set_command_label(CurveSetCommand command) {
  switch (command) {
    case CurveSetCommand::ClearAllCurves:
      return "clear all curves";
    case CurveSetCommand::PinBorder:
      return "pin the border";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

// The label must match exactly, case and spaces included. Only commands listed in
// kCurveSetCommands are tried, so a new one has to be added there as well as to the label switch.
std::optional<CurveSetCommand> curve_set_command_named(const std::string& label) {
  for (CurveSetCommand command : kCurveSetCommands)
    if (label == curve_set_command_label(command)) return command;
  return std::nullopt;
}

// Edits copies of both values and writes them at the end. The early returns, and an error for a
// missing input, come before the undo step is opened, so they leave the node and its undo history
// alone.
std::string run_curve_set_command(CurveSetCommand command, Zy::Host::Node& node) {
  CurveKnobValue source = curve_knob_value(node, "srcgrid");
  CurveKnobValue destination = curve_knob_value(node, "dstgrid");
  std::string said;
  switch (command) {
    case CurveSetCommand::ClearAllCurves: {
      // Counted before the clearing, because the status line reports how many curves there were.
      const size_t source_curves = curve_count(source);
      const size_t destination_curves = curve_count(destination);
      // Keyshapes count too: a node with no current curves but one keyshape gives 1 and is still
      // cleared.
      if (source_curves + destination_curves + source.keys.size() + destination.keys.size() == 0)
        return node.name() + " has no curves to clear.";
      Zarn::Morvane::clear_all_curves({source.current, source.keys},
                                      {destination.current, destination.keys});
      said = "Cleared all curves of " + node.name() + ": " + std::to_string(source_curves) +
             " source and " + std::to_string(destination_curves) +
             " destination curves, and their keys.";
      break;
    }
    case CurveSetCommand::PinBorder: {
      const auto [width, height] = input_size(node);
      const std::string size = std::to_string(width) + " x " + std::to_string(height);
      // False means neither set needed a change.
      if (!Zarn::Morvane::pin_border({source.current, source.keys},
                                     {destination.current, destination.keys},
                                     static_cast<float>(width), static_cast<float>(height)))
        return "Both curve sets of " + node.name() + " hold the border of " + size + " already.";
      said = "Pinned the border of " + size + " in both curve sets of " + node.name() +
             " and every keyshape.";
      break;
    }
  }
  // Both knobs, one step: curves pair by index, so one set without the
  // other would pair them wrongly.
  const Zy::Host::UndoStack::Action step(node.undo_stack());
  // `step` has to stay alive across both calls, which is why it is a named object.
  set_knob(node, "srcgrid", source);
  set_knob(node, "dstgrid", destination);
  return said;
}

}  // namespace morvane
