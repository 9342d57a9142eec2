// SPDX-License-Identifier: Apache-2.0
// A suggestion added to the values of a curve knob pair.
#pragma once

#include <cstddef>

#include "curves/curve_knob_value.h"
#include "suggest/suggest.h"

namespace Zarn::Morvane {

// Adds the suggested pairs to the curves of both knobs as they stand at
// `frame` (the keyshapes evaluated there) and to every keyshape, after their
// existing curves; returns the index of the first pair added.
size_t add_suggestion(CurveKnobValue& source, CurveKnobValue& destination,
                      const Suggestion& suggestion, double frame);

}  // namespace Zarn::Morvane
