// SPDX-License-Identifier: Apache-2.0
// What every morvane command starts with: the plug-ins loaded from the
// search path and the script made into a graph, with the command line's
// knob settings applied. Programs other than the command line (the Python
// module) load scripts and set knobs through the same two calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Zy/Host/Graph.h"
#include "Zy/Host/PluginLoader.h"
#include "console_sink.h"

namespace morvane {

class Session {
 public:
  // Loads every plug-in of the search path; failures are kept for messages.
  Session();

  // Reads the script, makes relative file names of its Read and Write nodes
  // start from the script's folder, and applies each "NODE.KNOB=VALUE" of
  // `settings` in order. Throws Zy::Host::ScriptError with a message a person can act on
  // (an unknown class also names the plug-in folders searched). The graph's
  // nodes report their messages on the standard error stream with the
  // program's prefix, for as long as the session lives.
  std::unique_ptr<Zy::Host::Graph> load(const std::string& script,
                                        const std::vector<std::string>& settings) const;

  // The folders searched for plug-ins, in order.
  const std::vector<std::string>& plugin_folders() const { return folders_; }

 private:
  std::vector<std::string> folders_;
  std::vector<std::string> load_errors_;
  mutable ConsoleSink console_;
};

// Sets one knob as `--set NODE.KNOB=VALUE` does: VALUE read as script text,
// as if the script itself held it (no undo step, no announcement). Throws
// Zy::Host::ScriptError naming the setting for a malformed one, a node the
// graph lacks, a knob the node lacks and a value the knob rejects.
void apply_setting(Zy::Host::Graph& graph, const std::string& setting);

}  // namespace morvane
