// SPDX-License-Identifier: Apache-2.0
// The track command's table, for the launcher.
#include "command_table.h"
#include "track_command.h"

extern "C" const morvane::TrackCommands* morvane_track_commands() {
  static const morvane::TrackCommands commands{MORVANE_VERSION, morvane::run_track};
  return &commands;
}
