// SPDX-License-Identifier: Apache-2.0
// Plug-ins, script and command-line settings.
#include "session.h"

#include <filesystem>

#include "Zy/Host/ReadOp.h"
#include "Zy/Host/WriteOp.h"
#include "plugin_path.h"

namespace morvane {

using Zy::Host::Graph;
using Zy::Host::ScriptError;
using Zy::Host::ScriptKnob;

namespace {

// Loads the plug-ins once per session, then builds graphs from script files or from text along one
// shared path. That path creates the nodes, gives the Read and Write nodes their folder and
// applies the command-line settings last, so these override the script. A setting is split into
// node, knob and value, and the value is parsed as script text. An exception at any stage means
// that no graph is returned.
std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

void apply_setting(Graph& graph, const std::string& setting) {
  const std::string option = "--set " + setting;
  const size_t equals = setting.find('=');
  const size_t dot = setting.find('.');
  // The first '=' and the first '.' decide the split. "Blur1.size=3.5" has its dot at 5 and '=' at
  // 10, giving "Blur1", "size" and "3.5". In "size=3.5" the dot lies after the '=', so it is
  // refused, as are an empty node or knob name. An empty value passes on to the parser.
  if (equals == std::string::npos || dot == std::string::npos || dot > equals || dot == 0 ||
      dot + 1 == equals)
    throw ScriptError(option + ": expected NODE.KNOB=VALUE.");
  const std::string node_name = setting.substr(0, dot);
  Zy::Host::Node* node = graph.find(node_name);
  if (!node) throw ScriptError(option + ": the script has no node named " + node_name + ".");
  set_knob_text(graph, *node, setting.substr(dot + 1, equals - dot - 1), setting.substr(equals + 1),
                {option, 0});
}

void set_knob_text(Graph& graph, Zy::Host::Node& node, const std::string& knob,
                   const std::string& text, const Zy::Host::ScriptPlace& place) {
  ScriptKnob value = Zy::Host::parse_value(text, place);
  value.name = knob;
  graph.set_knob(node, value);
}

// The plug-ins are loaded from folders_, so that member must be declared before load_errors_. Load
// failures are kept here, to be told if a script names an unknown class.
Session::Session()
    : folders_(plugin_search_path()), load_errors_(Zy::Host::PluginLoader::load_all(folders_)) {}

std::unique_ptr<Graph> Session::load(const std::string& script,
                                     const std::vector<std::string>& settings,
                                     Zy::Host::MessageSink* sink) const {
  // File names in a script are relative to the script's folder, so a script
  // renders the same from wherever it is run.
  return make_graph(Zy::Host::read_script_file(script),
                    std::filesystem::path(script).parent_path().string(), settings, sink);
}

std::unique_ptr<Graph> Session::parse(std::string_view text, const std::string& name,
                                      const std::string& folder,
                                      const std::vector<std::string>& settings,
                                      Zy::Host::MessageSink* sink) const {
  return make_graph(Zy::Host::parse_script(text, name), folder, settings, sink);
}

std::unique_ptr<Graph> Session::make_graph(const Zy::Host::Script& script,
                                           const std::string& folder,
                                           const std::vector<std::string>& settings,
                                           Zy::Host::MessageSink* sink) const {
  std::unique_ptr<Graph> graph;
  try {
    graph = std::make_unique<Graph>(script, sink ? *sink : console_);
  } catch (const Zy::Host::UnknownClassError& e) {
    std::string message = std::string(e.what()) + " Plug-in folders searched: " +
                          (folders_.empty() ? "none" : joined(folders_)) +
                          " (add folders with ZY_PLUGIN_PATH).";
    if (!load_errors_.empty()) message += " Plug-ins that failed to load: " + joined(load_errors_);
    // The error is thrown again with its place in the script kept.
    throw ScriptError(message, e.place());
  }
  // File names resolve against this folder, so it is set before the graph is handed out.
  for (const auto& node : graph->nodes()) {
    if (auto* read = dynamic_cast<Zy::Host::ReadOp*>(node->op())) read->folder = folder;
    if (auto* write = dynamic_cast<Zy::Host::WriteOp*>(node->op())) write->folder = folder;
  }
  for (const std::string& setting : settings) apply_setting(*graph, setting);
  return graph;
}

}  // namespace morvane
