// SPDX-License-Identifier: Apache-2.0
// Curve knob values through their script text.
#include "curve_knob_value.h"

#include <sstream>

#include "Zy/Image/Error.h"
#include "grid_script.h"
#include "keyshapes.h"

namespace Zarn::Morvane {

// Parses into a fresh value and throws an error naming the knob on failure, so a caller never
// receives a half-read value.
CurveKnobValue read_curve_knob_value(std::string_view text, const std::string& knob) {
  CurveKnobValue value;
  bool announced = false;
  // Success alone is not enough: the reader must also have invoked the callback, otherwise the
  // text is refused.
  if (!read_grid_script(text, value.current, value.keys, value.mask_mode,
                        [&announced] { announced = true; }) ||
      !announced)
    throw Zy::Image::Error("The curve knob " + knob + " holds a value its reader does not take.");
  return value;
}

std::string curve_knob_text(const CurveKnobValue& value, CurveNumbers numbers) {
  std::ostringstream text;
  // Any other setting keeps the stream's default of six significant digits, at which 1234.567
  // prints as 1234.57.
  if (numbers == CurveNumbers::Exact) text.precision(9);  // enough for any float
  write_grid_script(text, value.current, value.keys, value.mask_mode, false);
  return text.str();
}

// Works on a copy, so the value keeps its own curves; with no frame given, that copy is returned
// as stored.
StrokeSet curves_at(const CurveKnobValue& value, std::optional<double> frame) {
  StrokeSet curves = value.current;
  if (frame) {
    // A local marker, so no frame cached by an earlier call carries over into this evaluation.
    double cached = kNoCachedFrame;
    evaluate_keyshapes(curves, cached, value.keys, *frame);
  }
  return curves;
}

}  // namespace Zarn::Morvane
