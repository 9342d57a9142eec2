// SPDX-License-Identifier: Apache-2.0
// The libraries that run the morvane commands, loaded by the launcher only
// when a command runs, from the library folder next to the program: the
// installed <prefix>/lib, or build/lib in the build tree.
#pragma once

#include "command_table.h"

namespace morvane {

// The program library's commands (render, script, farm), loaded the first
// time they are asked for. Throws std::runtime_error with a sentence naming
// the library when it cannot be found or loaded, or is of another build.
const ProgramCommands& program_commands();

// The viewer commands' library (draw, view), as above.
const ViewerCommands& viewer_commands();

// The track command's library (track), as above.
const TrackCommands& track_commands();

// The suggestions' commands (new, suggest), as above.
const SuggestCommands& suggest_commands();

}  // namespace morvane
