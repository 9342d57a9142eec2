// SPDX-License-Identifier: Apache-2.0
// `morvane script`: a script as the host saves it.
#pragma once

#include <string>

#include "Zy/Host/Graph.h"
#include "command_requests.h"

namespace morvane {

// The graph's script text as the host saves it (what `morvane script` prints).
std::string script_text(const Zy::Host::Graph& graph);

// Writes that text to `path` atomically: the file is whole or not there
// (Zy::Host::FileWriteError says why).
void save_script(const Zy::Host::Graph& graph, const std::string& path);

// Prints the script, with the settings applied, to the standard output;
// returns the exit status. Errors go to the standard error stream.
int run_script(const ScriptRequest& request);

}  // namespace morvane
