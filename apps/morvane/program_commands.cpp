// SPDX-License-Identifier: Apache-2.0
// The program library's command table, for the launcher.
#include "command_table.h"
#include "farm_command.h"
#include "joined_workers.h"
#include "render_command.h"
#include "script_command.h"
#include "serial_blas.h"

// Builds the command table on the first call and returns the same address from then on. BLAS is
// made serial while the table is built, so no command can be taken from it before that.
extern "C" const morvane::ProgramCommands* morvane_program_commands() {
  static const morvane::ProgramCommands commands = [] {
    morvane::use_serial_blas();
    using namespace morvane;
    return ProgramCommands{MORVANE_VERSION, with_workers_joined<RenderRequest, run_render>,
                           with_workers_joined<ScriptRequest, run_script>,
                           with_workers_joined<FarmRequest, run_farm>};
  }();
  return &commands;
}
