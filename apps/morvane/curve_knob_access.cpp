// SPDX-License-Identifier: Apache-2.0
// Curve knobs as curve data, through their script text.
#include "curve_knob_access.h"

#include <sstream>

#include "Zy/Image/Error.h"

namespace morvane {

using Zarn::Morvane::CurveKnobValue;

namespace {

// Looks the knob up by name alone, whatever its class. The reference points at the node's own
// knob.
Zy::Image::Knob& curve_knob(Zy::Host::Node& node, const std::string& name) {
  Zy::Image::Knob* knob = node.knob(name);
  if (!knob)
    throw Zy::Image::Error("The node " + node.name() + " has no curve knob named " + name + ".");
  return *knob;
}

}  // namespace

CurveKnobValue curve_knob_value(Zy::Host::Node& node, const std::string& knob) {
  std::ostringstream text;
  curve_knob(node, knob).write_script(text, nullptr, false);
  // Parses the text just written, with "node.knob" passed along as the value's name.
  return Zarn::Morvane::read_curve_knob_value(text.str(), node.name() + "." + knob);
}

void set_curve_knob(Zy::Host::Node& node, const std::string& knob, const CurveKnobValue& value) {
  // Called only for its throw, so that a missing knob is reported as missing and not as one that
  // refused its curves.
  curve_knob(node, knob);
  if (!node.set_knob(knob, Zarn::Morvane::curve_knob_text(value)))
    throw Zy::Image::Error("The curve knob " + node.name() + "." + knob +
                           " did not take the curves made for it.");
}

}  // namespace morvane
