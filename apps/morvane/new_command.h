// SPDX-License-Identifier: Apache-2.0
// `morvane new`: writes a ready morph script for two images: two Read nodes,
// a Morvane node whose blend and distortion go from 0 at the first frame to
// 1 at the last, the border curve pinning the frame's edge in both curve
// sets, and a Write; optionally with suggested curve pairs.
#pragma once

#include "command_requests.h"

namespace morvane {

// Writes the script; returns the exit status. Errors go to the standard
// error stream as sentences, and then no script is written.
int run_new(const NewRequest& request);

}  // namespace morvane
