// SPDX-License-Identifier: Apache-2.0
// Prints a script as the host saves it.
#include "script_command.h"

#include <iostream>
#include <sstream>

#include "session.h"

namespace morvane {

int run_script(const std::string& script, const std::vector<std::string>& settings) {
  try {
    const Session session;
    const auto graph = session.load(script, settings);
    std::ostringstream text;  // printed only when complete, so an error prints nothing
    graph->write(text);
    std::cout << text.str() << std::flush;
    return std::cout ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace morvane
