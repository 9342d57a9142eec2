// SPDX-License-Identifier: Apache-2.0
// Prints a script as the host saves it.
#include "script_command.h"

#include <iostream>
#include <sstream>

#include "Zy/Host/AtomicFile.h"
#include "session.h"

namespace morvane {

std::string script_text(const Zy::Host::Graph& graph) {
  std::ostringstream text;
  graph.write(text);
  return text.str();
}

void save_script(const Zy::Host::Graph& graph, const std::string& path) {
  const std::string text = script_text(graph);
  Zy::Host::write_file_atomically(path, std::vector<unsigned char>(text.begin(), text.end()));
}

int run_script(const ScriptRequest& request) {
  try {
    const Session session;
    // Printed only when complete, so an error prints nothing.
    const std::string text = script_text(*session.load(request.script, request.settings));
    std::cout << text << std::flush;
    return std::cout ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace morvane
