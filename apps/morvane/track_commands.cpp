// SPDX-License-Identifier: Apache-2.0
// The track command's table, for the launcher.
#include "command_table.h"
#include "joined_workers.h"
#include "track_command.h"

extern "C" const morvane::TrackCommands* morvane_track_commands() {
  using namespace morvane;
  static const TrackCommands commands{MORVANE_VERSION,
                                      with_workers_joined<TrackCommandRequest, run_track>};
  return &commands;
}
