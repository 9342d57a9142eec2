// SPDX-License-Identifier: Apache-2.0
// The one offscreen OpenGL context of a viewer test program: making a
// display and a context costs far more than a test.
#pragma once

#include "Zy/Host/OffscreenGL.h"

namespace Zy::Host {

inline OffscreenGL& gl() {
  static OffscreenGL context(64, 64);
  return context;
}

}  // namespace Zy::Host
