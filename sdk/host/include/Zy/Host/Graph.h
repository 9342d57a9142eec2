// SPDX-License-Identifier: Apache-2.0
// A node graph made from a script: the nodes with their knob values and
// connections, the frame range of its Root, and the script text it saves as.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Host/Node.h"
#include "Zy/Host/Script.h"

namespace Zy::Host {

// A node class that no loaded plug-in registers.
class UnknownClassError : public ScriptError {
 public:
  UnknownClassError(const std::string& message, std::string class_name, ScriptPlace place)
      : ScriptError(message, std::move(place)), class_name_(std::move(class_name)) {}
  const std::string& class_name() const { return class_name_; }

 private:
  std::string class_name_;
};

class Graph {
 public:
  struct FrameRange {
    int first = 1;
    int last = 1;
  };

  // Makes the nodes of `script` (their classes must be registered already),
  // sets their knobs and connects their inputs. Throws ScriptError naming
  // the file and line: UnknownClassError for an unknown class, and errors for
  // an unknown knob, a value its knob rejects, a bad or repeated node name,
  // an unknown input, too many inputs and inputs that form a loop. The
  // nodes report their messages to `sink`, which must outlive the graph.
  explicit Graph(const Script& script, MessageSink& sink = standard_error_sink());

  const std::vector<std::unique_ptr<Node>>& nodes() const { return nodes_; }
  // The node of that name, or null.
  Node* find(const std::string& name) const;

  // The range of the Root node, if the script has one.
  const std::optional<FrameRange>& frame_range() const { return range_; }

  // Sets one knob of a node from script text, e.g. a command line's
  // NODE.KNOB=VALUE; `knob.place` names where it came from in messages.
  void set_knob(Node& node, const ScriptKnob& knob);

  // Sets a key at `frame` of a numeric knob of a node, one value for each
  // of the knob's values (NumberKnob::set_key), as a script holding that key
  // would; throws ScriptError naming `place`, the node, the knob and the
  // reason for a knob the node lacks, one that holds no numbers and a key
  // the knob refuses.
  void set_key(Node& node, const std::string& knob, double frame, const std::vector<double>& values,
               const ScriptPlace& place);

  // Writes the graph as the host saves it: Root, then every node in order
  // with its name, inputs and every knob whose value is not its default.
  void write(std::ostream& out) const;

 private:
  // `given` holds the names the script gives its nodes, which automatic
  // names leave alone.
  void add_node(const ScriptNode& script_node, const std::unordered_set<std::string>& given);
  void read_root(const ScriptNode& script_node);
  void connect(Node& node, const ScriptKnob& inputs);
  void check_loops() const;

  MessageSink& sink_;
  std::vector<std::unique_ptr<Node>> nodes_;
  std::unordered_map<std::string, Node*> by_name_;
  // Per class, the number of its last automatic name.
  std::unordered_map<std::string, int> next_number_;
  std::optional<FrameRange> range_;
};

}  // namespace Zy::Host
