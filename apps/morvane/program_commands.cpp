// SPDX-License-Identifier: Apache-2.0
// The program library's command table, for the launcher.
#include "command_table.h"
#include "farm_command.h"
#include "render_command.h"
#include "script_command.h"
#include "serial_blas.h"

extern "C" const morvane::ProgramCommands* morvane_program_commands() {
  static const morvane::ProgramCommands commands = [] {
    morvane::use_serial_blas();
    return morvane::ProgramCommands{MORVANE_VERSION, morvane::run_render, morvane::run_script,
                                    morvane::run_farm};
  }();
  return &commands;
}
