// SPDX-License-Identifier: Apache-2.0
// `morvane draw`: draws the viewer offscreen as a user would see it (the
// node's image, its preview mesh and its curve knobs' handles) into an image
// file, after optional selections and viewer events, and can save the script
// those events edited.
#pragma once

#include "command_requests.h"

namespace morvane {

// Draws; returns the exit status. Errors go to the standard error stream as
// sentences, and then neither the picture nor the script is written.
int run_draw(const DrawRequest& request);

}  // namespace morvane
