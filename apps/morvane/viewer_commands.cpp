// SPDX-License-Identifier: Apache-2.0
// The viewer commands' table, for the launcher.
#include "command_table.h"
#include "draw_command.h"
#include "joined_workers.h"
#include "serial_blas.h"
#include "view_command.h"

extern "C" const morvane::ViewerCommands* morvane_viewer_commands() {
  static const morvane::ViewerCommands commands = [] {
    morvane::use_serial_blas();  // the warp's fit runs in these commands too
    using namespace morvane;
    return ViewerCommands{MORVANE_VERSION, with_workers_joined<DrawRequest, run_draw>,
                          with_workers_joined<ViewRequest, run_view>};
  }();
  return &commands;
}
