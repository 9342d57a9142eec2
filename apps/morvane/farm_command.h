// SPDX-License-Identifier: Apache-2.0
// `morvane farm`: a script's frames rendered as one Slurm job array, chunk
// by chunk, with failed chunks submitted again until every frame is written.
#pragma once

#include "command_requests.h"

namespace morvane {

// Returns the exit status: 0 only when every frame of the range is written,
// 1 when frames are missing or the script cannot be rendered, 128 + the
// signal when SIGINT or SIGTERM stopped it (its jobs cancelled).
int run_farm(const FarmRequest& request);

}  // namespace morvane
