// SPDX-License-Identifier: Apache-2.0
// Where the morvane program looks for plug-ins.
#pragma once

#include <string>
#include <vector>

namespace morvane {

// The folders of ZY_PLUGIN_PATH (':'-separated) first, then the default
// folders next to the program that exist: <prefix>/lib/morvane/plugins for an
// installed program, build/plugins for one in the build tree.
std::vector<std::string> plugin_search_path();

}  // namespace morvane
