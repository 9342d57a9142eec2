// SPDX-License-Identifier: Apache-2.0
// `morvane script`: a script as the host saves it.
#pragma once

#include <string>
#include <vector>

namespace morvane {

// Prints the script, with the settings applied, to the standard output;
// returns the exit status. Errors go to the standard error stream.
int run_script(const std::string& script, const std::vector<std::string>& settings);

}  // namespace morvane
