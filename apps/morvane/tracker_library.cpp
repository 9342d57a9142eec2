// SPDX-License-Identifier: Apache-2.0
// The tracker's library found beside the viewer commands' own.
#include "tracker_library.h"

#include "sibling_library.h"

namespace morvane {

const TrackerTable& tracker() {
  static const TrackerTable& table =
      sibling_table<TrackerTable>("libmorvane_track_commands.so", "morvane_tracker", "the tracker");
  return table;
}

}  // namespace morvane
