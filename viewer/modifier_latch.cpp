// SPDX-License-Identifier: Apache-2.0
// The process-wide modifier latch.
#include "modifier_latch.h"

#include "Zy/Image/ViewerContext.h"

namespace Zarn::Morvane {

// Holds modifier state in shared globals that stay unchanged until the next latch_modifiers call.
bool latched_ctrl = false;
bool latched_alt = false;
bool latched_shift = false;

void latch_modifiers(int state) {
  // Assigns false too, so modifiers from an earlier call don't linger.
  latched_ctrl = (state & Zy::Image::CTRL) != 0;
  latched_alt = (state & Zy::Image::ALT) != 0;
  latched_shift = (state & Zy::Image::SHIFT) != 0;
}

}  // namespace Zarn::Morvane
