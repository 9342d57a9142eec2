// SPDX-License-Identifier: Apache-2.0
// `morvane render`: every Write node of a script, for every frame, with the
// progress on the standard error stream.
#pragma once

#include "command_requests.h"

namespace morvane {

// Renders; returns the exit status (0 only when every frame was written,
// 128 + the signal when SIGINT or SIGTERM stopped it). Errors go to the
// standard error stream as sentences.
int run_render(const RenderRequest& request);

}  // namespace morvane
