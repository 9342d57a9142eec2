// SPDX-License-Identifier: Apache-2.0
// The suggestions' command table, for the launcher.
#include "command_table.h"
#include "joined_workers.h"
#include "new_command.h"
#include "serial_blas.h"
#include "suggest_command.h"

extern "C" const morvane::SuggestCommands* morvane_suggest_commands() {
  static const morvane::SuggestCommands commands = [] {
    morvane::use_serial_blas();  // the smoothness test fits the warp's splines
    using namespace morvane;
    return SuggestCommands{MORVANE_VERSION, with_workers_joined<NewRequest, run_new>,
                           with_workers_joined<SuggestRequest, run_suggest>};
  }();
  return &commands;
}
