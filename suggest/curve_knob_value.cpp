// SPDX-License-Identifier: Apache-2.0
// Curve knob values through their script text.
#include "suggest/curve_knob_value.h"

#include <sstream>

#include "curves/curve_set_edits.h"
#include "curves/grid_script.h"
#include "curves/keyshapes.h"

namespace Zarn::Morvane {

// Success takes two things: the reader returns true, and it has also called the callback. Text
// that is accepted without that call is refused like malformed text.
CurveKnobValue read_curve_knob_value(std::string_view text, const std::string& knob) {
  CurveKnobValue value;
  bool announced = false;
  if (!read_grid_script(text, value.current, value.keys, value.mask_mode,
                        [&announced] { announced = true; }) ||
      !announced)
    throw SuggestError("The curve knob " + knob + " holds a value its reader does not take.");
  return value;
}

std::string curve_knob_text(const CurveKnobValue& value) {
  std::ostringstream text;
  write_grid_script(text, value.current, value.keys, value.mask_mode, false);
  return text.str();
}

size_t add_suggestion(CurveKnobValue& source, CurveKnobValue& destination,
                      const Suggestion& suggestion, double frame) {
  for (CurveKnobValue* value : {&source, &destination}) {
    // Each value starts with no cached frame, so its curves are evaluated afresh from its
    // keyshapes. Both are evaluated before the append below, which then finds the two knobs
    // standing at the same frame. Both arguments are changed in place.
    double cached = kNoCachedFrame;
    evaluate_keyshapes(value->current, cached, value->keys, frame);
  }
  return append_curve_pairs({source.current, source.keys}, {destination.current, destination.keys},
                            suggestion.source, suggestion.destination);
}

}  // namespace Zarn::Morvane
