// SPDX-License-Identifier: Apache-2.0
// Keyshape animation of a curve knob: finding the keys around a frame,
// deriving the current curves for a frame from them, and setting and removing
// keys. Pure curve data; the knob passes its members in.
#pragma once

#include "curve_types.h"

namespace Zarn::Morvane {

// The value of a knob's cached frame when no frame has been evaluated since
// construction or the last change notification.
constexpr double kNoCachedFrame = -123.456;

// The keys around a frame. Both sets are null only for an empty table (or a
// NaN frame); both are the same key when the frame is a key or lies outside
// the keys.
struct KeyBracket {
  const StrokeSet* earlier = nullptr;
  double earlier_frame = 1.0;
  const StrokeSet* later = nullptr;
  double later_frame = 1.0;
};

// A NaN frame matches no key and lies neither before nor after any key, so it
// gives the empty bracket.
KeyBracket bracket_keys(const KeyshapeTable& keys, double t);

// Brings `current` up to date for frame t: nothing when t equals
// `cached_frame` (a NaN is never equal); otherwise records t, then copies the
// key at t (or the nearest key outside the keys) or blends the two keys
// around t. The blend moves only positions and tangents; the curve and point
// counts and every flags word of `current` stay.
void evaluate_keyshapes(StrokeSet& current, double& cached_frame, const KeyshapeTable& keys,
                        double t);

// Stores a copy of the source's curves as the keyshape at t, replacing the
// curves of an existing key at exactly t. A frame that is not finite is
// ignored: a NaN cannot be ordered and would break the table's order for
// every lookup, and blending towards an infinite key divides infinity by
// infinity, which would turn every point between the keys into NaN.
void set_keyshape(KeyshapeTable& keys, double t, const StrokeSet& source);

// Removes the keyshape at exactly t, if there is one.
void remove_keyshape(KeyshapeTable& keys, double t);

}  // namespace Zarn::Morvane
