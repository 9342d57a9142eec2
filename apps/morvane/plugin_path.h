// SPDX-License-Identifier: Apache-2.0
// Where the morvane program library looks for plug-ins.
#pragma once

#include <string>
#include <vector>

namespace morvane {

// The folders of ZY_PLUGIN_PATH (':'-separated) first, then the default
// folders next to the program library that exist: <libdir>/morvane/plugins
// when installed, build/plugins in the build tree. Found from the library
// itself, so they are the same for the morvane program and for any other
// program (the Python module) that links the library.
std::vector<std::string> plugin_search_path();

}  // namespace morvane
