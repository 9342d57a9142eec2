// SPDX-License-Identifier: Apache-2.0
// `morvane script`: a script as the host saves it.
#pragma once

#include <string>

#include "Zy/Host/Graph.h"
#include "command_requests.h"

namespace morvane {

// The graph's script text as the host saves it (what `morvane script` prints).
std::string script_text(const Zy::Host::Graph& graph);

// Prints the script, with the settings applied, to the standard output;
// returns the exit status. Errors go to the standard error stream.
int run_script(const ScriptRequest& request);

}  // namespace morvane
