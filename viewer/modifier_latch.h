// SPDX-License-Identifier: Apache-2.0
// The keyboard modifiers as they were at the last button press in any curve
// knob of any node. Whether a press creates points (Ctrl+Alt) and how the
// jack reacts (Ctrl) is decided from them for the whole gesture, while the
// tangent rules read the live modifiers of each event.
#pragma once

namespace Zarn::Morvane {

extern bool latched_ctrl;
extern bool latched_alt;
extern bool latched_shift;

// Sets the three flags from a ViewerContext modifier word.
void latch_modifiers(int state);

// Ctrl+Alt without Shift: the press creates a point or a curve.
inline bool creation_latched() {
  return latched_ctrl && latched_alt && !latched_shift;
}

}  // namespace Zarn::Morvane
