// SPDX-License-Identifier: Apache-2.0
// A Morvane node's curve knobs as curve data, read and set through their
// script text as the host's knob protocol hands it over.
#pragma once

#include <string>

#include "Zy/Host/Node.h"
#include "suggest/curve_knob_value.h"

namespace morvane {

// The value of a curve knob of `node` ("srcgrid" or "dstgrid").
Zarn::Morvane::CurveKnobValue curve_knob_value(Zy::Host::Node& node, const std::string& knob);

// Sets a curve knob of `node` to `value` as a user's edit (one undo step).
void set_curve_knob(Zy::Host::Node& node, const std::string& knob,
                    const Zarn::Morvane::CurveKnobValue& value);

}  // namespace morvane
