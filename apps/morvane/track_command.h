// SPDX-License-Identifier: Apache-2.0
// `morvane track`: the curves of a curve knob followed through the footage
// they lie on, a keyshape written at every frame of a range, and the script
// saved with them.
#pragma once

#include "command_requests.h"

namespace morvane {

// Tracks and saves; returns the exit status: 0 when saved, 2 for a bad
// option, 1 for any other fault, 128 + the signal when interrupted. Errors go
// to the standard error stream as sentences, and then nothing is saved.
int run_track(const TrackCommandRequest& request);

}  // namespace morvane
