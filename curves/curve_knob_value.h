// SPDX-License-Identifier: Apache-2.0
// A curve knob's value as its script text holds it, read and written with
// the knob's own text format: how a program edits the curves of a node it
// holds only through the host's knob protocol.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "curve_types.h"

namespace Zarn::Morvane {

struct CurveKnobValue {
  StrokeSet current;  // the curves as the knob holds them now
  KeyshapeTable keys;
  int mask_mode = 0;
};

// Reads a curve knob's text (its value without the outer braces). Throws
// Zy::Image::Error naming `knob` when the text is not one the knob reads.
CurveKnobValue read_curve_knob_value(std::string_view text, const std::string& knob);

// How curve_knob_text writes its numbers: as a saved script holds them
// (six significant digits, as the knob saves them), or every float exactly,
// for text a knob takes in memory.
enum class CurveNumbers { Saved, Exact };

// The knob's text for the value, without the outer braces.
std::string curve_knob_text(const CurveKnobValue& value,
                            CurveNumbers numbers = CurveNumbers::Saved);

// The curves at `frame` as a render stores them (the keyshapes evaluated
// there); without a frame, the current curves.
StrokeSet curves_at(const CurveKnobValue& value, std::optional<double> frame);

}  // namespace Zarn::Morvane
