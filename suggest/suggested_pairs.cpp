// SPDX-License-Identifier: Apache-2.0
// Suggested pairs after a knob pair's curves.
#include "suggest/suggested_pairs.h"

#include "curves/curve_set_edits.h"

namespace Zarn::Morvane {

// Both knobs are evaluated at `frame` before the append, because append_curve_pairs is handed
// `current` beside the keys. Without that step the pairs would join curves left from some other
// frame.
size_t add_suggestion(CurveKnobValue& source, CurveKnobValue& destination,
                      const Suggestion& suggestion, double frame) {
  for (CurveKnobValue* value : {&source, &destination}) value->current = curves_at(*value, frame);
  return append_curve_pairs({source.current, source.keys}, {destination.current, destination.keys},
                            suggestion.source, suggestion.destination);
}

}  // namespace Zarn::Morvane
