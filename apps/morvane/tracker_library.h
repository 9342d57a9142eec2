// SPDX-License-Identifier: Apache-2.0
// The tracker's table, loaded by the viewer commands the first time a track
// is asked for, from the track command's library beside their own.
#pragma once

#include "tracker_table.h"

namespace morvane {

// Throws std::runtime_error naming the library when it cannot be found or
// loaded, or is of another build.
const TrackerTable& tracker();

}  // namespace morvane
