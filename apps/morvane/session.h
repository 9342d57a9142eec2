// SPDX-License-Identifier: Apache-2.0
// What every morvane command starts with: the plug-ins loaded from the
// search path and the script made into a graph, with the command line's
// knob settings applied. Programs other than the command line (the Python
// module) load scripts and set knobs through the same two calls.
#pragma once

#include <memory>
#include <string>
#include <string_view>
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
  // nodes report their messages to `sink`, which must outlive the graph;
  // without one, on the standard error stream with the program's prefix,
  // for as long as the session lives.
  std::unique_ptr<Zy::Host::Graph> load(const std::string& script,
                                        const std::vector<std::string>& settings,
                                        Zy::Host::MessageSink* sink = nullptr) const;

  // The same for script text held in memory: `name` stands for the file in
  // messages, and relative file names start from `folder` (empty: the
  // working directory).
  std::unique_ptr<Zy::Host::Graph> parse(std::string_view text, const std::string& name,
                                         const std::string& folder,
                                         const std::vector<std::string>& settings,
                                         Zy::Host::MessageSink* sink = nullptr) const;

  // The folders searched for plug-ins, in order.
  const std::vector<std::string>& plugin_folders() const { return folders_; }

 private:
  std::unique_ptr<Zy::Host::Graph> make_graph(const Zy::Host::Script& script,
                                              const std::string& folder,
                                              const std::vector<std::string>& settings,
                                              Zy::Host::MessageSink* sink) const;

  std::vector<std::string> folders_;
  std::vector<std::string> load_errors_;
  mutable ConsoleSink console_;
};

// Sets one knob as `--set NODE.KNOB=VALUE` does: VALUE read as script text,
// as if the script itself held it (no undo step, no announcement). Throws
// Zy::Host::ScriptError naming the setting for a malformed one, a node the
// graph lacks, a knob the node lacks and a value the knob rejects.
void apply_setting(Zy::Host::Graph& graph, const std::string& setting);

// Sets knob `knob` of `node` from `text` as apply_setting does its VALUE;
// `place` names where the text came from in messages.
void set_knob_text(Zy::Host::Graph& graph, Zy::Host::Node& node, const std::string& knob,
                   const std::string& text, const Zy::Host::ScriptPlace& place);

}  // namespace morvane
