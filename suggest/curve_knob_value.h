// SPDX-License-Identifier: Apache-2.0
// A curve knob's value as its script text holds it, read and written with
// the knob's own text format, and a suggestion added to a knob pair's
// values: how a program edits the curves of a node it holds only through
// the host's knob protocol.
#pragma once

#include <string>
#include <string_view>

#include "curves/curve_types.h"
#include "suggest/suggest.h"

namespace Zarn::Morvane {

struct CurveKnobValue {
  StrokeSet current;
  KeyshapeTable keys;
  int mask_mode = 0;
};

// Reads a curve knob's text (its value without the outer braces). Throws
// SuggestError naming `knob` when the text is not one the knob reads.
CurveKnobValue read_curve_knob_value(std::string_view text, const std::string& knob);

// The knob's text for the value, without the outer braces.
std::string curve_knob_text(const CurveKnobValue& value);

// Adds the suggested pairs to the curves of both knobs as they stand at
// `frame` (the keyshapes evaluated there) and to every keyshape, after their
// existing curves; returns the index of the first pair added.
size_t add_suggestion(CurveKnobValue& source, CurveKnobValue& destination,
                      const Suggestion& suggestion, double frame);

}  // namespace Zarn::Morvane
