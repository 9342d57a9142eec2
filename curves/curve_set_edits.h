// SPDX-License-Identifier: Apache-2.0
// Whole-set edits of a curve knob pair that keep curve i of the source set
// paired with curve i of the destination set in the current curves and in
// every keyshape: the border curve that pins the frame's edge, clearing all
// curves, appending curve pairs, and finding the keys an edit leaves behind.
#pragma once

#include <string>
#include <vector>

#include "curve_types.h"

namespace Zarn::Morvane {

// One curve knob's curves: its current curves and its keyshapes.
struct KnobCurves {
  StrokeSet& current;
  KeyshapeTable& keys;
};

// The closed curve along the edge of a width x height frame, corners
// (0, 0), (width, 0), (width, height), (0, height), without tangents: the
// same in both sets, it gives the warp zero displacement along the edge.
Stroke border_curve(float width, float height);

// Whether `set` holds the border curve of that frame (its four points at
// the corners, in that order, closed, without tangents).
bool has_border_curve(const StrokeSet& set, float width, float height);

// Adds the border curve to both knobs' current curves and every keyshape,
// at the same index in all of them, unless both current sets hold it
// already; returns whether it was added. Sets of different curve counts are
// first padded with empty curves (which the warp leaves out) so the border
// pairs with itself.
bool pin_border(KnobCurves source, KnobCurves destination, float width, float height);

// Removes every curve of both knobs, current and keyshapes, and the keys
// themselves, which then hold nothing. Both go together: curves pair by
// index, so the partners left in one set would pair with the next curves
// drawn in the other.
void clear_all_curves(KnobCurves source, KnobCurves destination);

// Appends the pairs (curve i of `source_curves` with curve i of
// `destination_curves`, which must hold as many) after the existing curves of
// both knobs, current and every keyshape, padding the shorter knob first as
// pin_border does. Returns the index of the first appended curve.
size_t append_curve_pairs(KnobCurves source, KnobCurves destination, const StrokeSet& source_curves,
                          const StrokeSet& destination_curves);

// The other keys that an edit at `frame` (which changed the curves from
// `before` to `after`) leaves holding the old curves, in ascending order: a
// key whose curve or point counts or closed flags differ from `after`, or
// one that holds a curve the edit changed exactly as it was before the edit
// (a copy the user never edited, which would pull the curve back between
// the keys).
std::vector<double> keys_holding_old_curves(const KeyshapeTable& keys, double frame,
                                            const StrokeSet& before, const StrokeSet& after);

// The status line for those keys: "keys at 12, 24 still hold the old
// curves: clear them or set them", or empty for none.
std::string old_curves_message(const std::vector<double>& frames);

}  // namespace Zarn::Morvane
