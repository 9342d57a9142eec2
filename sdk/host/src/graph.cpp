// SPDX-License-Identifier: Apache-2.0
// Node graphs from scripts, and back to script text.
#include "Zy/Host/Graph.h"

#include <cctype>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <unordered_set>

#include "Zy/Host/HostKnobs.h"
#include "Zy/Image/Knob.h"
#include "Zy/Image/Op.h"

namespace Zy::Host {

namespace {

// A script node of this class becomes no Node: the constructor hands it to read_root, and write()
// produces it from the stored range.
constexpr const char* kRoot = "Root";

// Points a node's messages at another sink while it lives.
class MessageSinkLent {
 public:
  // Remembers the current sink before replacing it. The lent sink must outlive this object, so
  // callers declare the sink first and this second, and destruction runs in the reverse order.
  MessageSinkLent(Node& node, MessageSink& sink) : node_(node), previous_(node.message_sink()) {
    node.set_message_sink(sink);
  }
  // Runs on an early return and on an exception too, so the node is never left pointing at a sink
  // that has gone out of scope.
  ~MessageSinkLent() { node_.set_message_sink(previous_); }
  // A copy would restore the sink a second time, possibly over one set in the meantime.
  MessageSinkLent(const MessageSinkLent&) = delete;
  MessageSinkLent& operator=(const MessageSinkLent&) = delete;

 private:
  Node& node_;
  MessageSink& previous_;
};

// Always throws. Callers rely on that: they use a pointer right after testing it, with no else
// branch.
[[noreturn]] void fail(const ScriptPlace& place, const std::string& what) {
  throw ScriptError::at(place, what);
}

// Blanks must be refused because `inputs` values are split at them, and '-' because a lone one
// there marks an unconnected input. The casts are needed since the ctype functions are undefined
// for negative char values.
bool valid_node_name(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// When a knob is given more than once the last one counts. Returns null if there is none; the
// pointer refers into the script node.
const ScriptKnob* last_knob(const ScriptNode& node, const char* name) {
  const ScriptKnob* found = nullptr;
  for (const ScriptKnob& knob : node.knobs)
    if (knob.name == name) found = &knob;
  return found;
}

// Prepares script text for a one-line message: it is cut after 60 bytes, and line breaks and tabs
// become blanks.
std::string shown(const std::string& text) {
  std::string s = text.size() > 60 ? text.substr(0, 60) + "..." : text;
  for (char& c : s)
    if (c == '\n' || c == '\t') c = ' ';
  return "'" + s + "'";
}

std::string describe_node(const Node& node) {
  return "node " + node.name() + " (class " + node.class_name() + ")";
}

// The words of an `inputs` value.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

// stoi stops at the first character it cannot use, so the count of used characters is compared
// with the length: "12abc" uses 2 of 5 and is refused, as is "1.5". Empty and out-of-range text
// throws and ends in the same message through used = 0.
int parse_frame(const ScriptKnob& knob) {
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(knob.value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != knob.value.size())
    fail(knob.place,
         "the Root knob " + knob.name + " needs a whole frame number, not " + shown(knob.value));
  return value;
}

}  // namespace

// Works in passes: collect the given names, create the nodes with their knobs, connect the inputs,
// then look for loops. Connecting waits until all nodes exist, so an input may name a node that
// comes later in the script. Any error leaves by exception.
Graph::Graph(const Script& script, MessageSink& sink) : sink_(sink) {
  // Automatic names keep clear of the names the script gives, even later on.
  std::unordered_set<std::string> given;
  for (const ScriptNode& script_node : script.nodes)
    if (const ScriptKnob* knob = last_knob(script_node, "name")) given.insert(knob->value);
  // The node pointers survive growth of nodes_, because that vector holds owning pointers and the
  // nodes themselves do not move. The knob pointers refer into `script`.
  std::vector<std::pair<Node*, const ScriptKnob*>> inputs;
  for (const ScriptNode& script_node : script.nodes) {
    if (script_node.class_name == kRoot) {
      read_root(script_node);
      continue;
    }
    add_node(script_node, given);
    if (const ScriptKnob* knob = last_knob(script_node, "inputs"))
      inputs.emplace_back(nodes_.back().get(), knob);
  }
  for (const auto& [node, knob] : inputs) connect(*node, *knob);
  check_loops();
}

// Returns null for an unknown name, which callers also use to test whether a name is free.
Node* Graph::find(const std::string& name) const {
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : found->second;
}

// Collects into a local range and stores it only once everything has been checked. A knob that is
// left out keeps FrameRange's own default.
void Graph::read_root(const ScriptNode& script_node) {
  if (range_)
    fail(script_node.place, "the script has a second Root node; one holds the frame range");
  FrameRange range;
  for (const ScriptKnob& knob : script_node.knobs) {
    if (knob.name == "first_frame")
      range.first = parse_frame(knob);
    else if (knob.name == "last_frame")
      range.last = parse_frame(knob);
    else
      fail(knob.place, "the Root node has no knob named '" + knob.name +
                           "' (it has first_frame and last_frame)");
  }
  // Tested after the loop, so the two knobs may come in either order. Equal frames are a valid
  // range of one frame.
  if (range.last < range.first)
    fail(script_node.place, "the Root node's last_frame " + std::to_string(range.last) +
                                " comes before its first_frame " + std::to_string(range.first));
  range_ = range;
}

// Settles the name, checks the class, and only then creates the node and reads its knobs in script
// order. The node has its message sink before the first knob is read, so what a knob reports
// reaches the caller's sink.
void Graph::add_node(const ScriptNode& script_node, const std::unordered_set<std::string>& given) {
  const std::string& class_name = script_node.class_name;
  std::string name;
  if (const ScriptKnob* knob = last_knob(script_node, "name")) {
    name = knob->value;
    if (!valid_node_name(name))
      fail(knob->place,
           "the node name " + shown(name) +
               " is not a name: use letters, digits and '_', not starting with a digit");
    if (find(name)) fail(knob->place, "a second node is named " + name);
  } else {
    // The lowest free number of the class: names are never given back while
    // loading, so every number below the class's counter is taken already,
    // and each number is tried once over the whole script.
    int& n = next_number_[class_name];
    // If a later node is explicitly named Constant1, the first unnamed Constant tries Constant1,
    // finds it in `given`, and becomes Constant2.
    do {
      name = class_name + std::to_string(++n);
    } while (find(name) || given.count(name));
  }
  // Thrown as its own type, carrying the class name and place, so a caller can tell a missing
  // class from other script errors.
  if (!Op::Description::find(class_name))
    throw UnknownClassError(script_node.place.describe() + ": the node class " + shown(class_name) +
                                " is not known: no loaded plug-in registers it.",
                            class_name, script_node.place);
  nodes_.push_back(std::make_unique<Node>(class_name, name));
  by_name_.emplace(name, nodes_.back().get());
  nodes_.back()->set_message_sink(sink_);
  // `name` has been used above and `inputs` is handled by connect(), so neither is passed on as a
  // knob of the node.
  for (const ScriptKnob& knob : script_node.knobs)
    if (knob.name != "name" && knob.name != "inputs") set_knob(*nodes_.back(), knob);
}

// Returns only if the knob accepted the value; otherwise it throws with the place in the script.
void Graph::set_knob(Node& node, const ScriptKnob& knob) {
  Knob* target = node.knob(knob.name);
  if (!target) fail(knob.place, describe_node(node) + " has no knob named '" + knob.name + "'");
  // A host knob says why it refused the value; that reason joins this one
  // message with the place instead of being a line of its own.
  {
    WarningsOnlySink quiet(node.message_sink());
    const MessageSinkLent lent(node, quiet);
    if (target->read_script(knob.value.c_str())) return;
  }
  // Only host knobs keep a reason. For a plug-in's own knob the cast gives null and the message
  // ends after the knob's name.
  const auto* host_knob = dynamic_cast<const HostKnob*>(target);
  const std::string why =
      host_knob && !host_knob->reason().empty() ? ": " + host_knob->reason() : "";
  fail(knob.place, describe_node(node) + " cannot take the value " + shown(knob.value) +
                       " for knob " + knob.name + why);
}

// Follows the same pattern as set_knob for one animation key. Only a NumberKnob can take one, so
// any other kind is refused before the attempt.
void Graph::set_key(Node& node, const std::string& knob, double frame,
                    const std::vector<double>& values, const ScriptPlace& place) {
  Knob* target = node.knob(knob);
  if (!target) fail(place, describe_node(node) + " has no knob named '" + knob + "'");
  auto* numbers = dynamic_cast<NumberKnob*>(target);
  if (!numbers)
    fail(place, "knob " + knob + " of " + describe_node(node) + " holds no numbers to key");
  {
    WarningsOnlySink quiet(node.message_sink());
    const MessageSinkLent lent(node, quiet);
    if (numbers->set_key(frame, values)) return;
  }
  fail(place,
       describe_node(node) + " cannot take that key for knob " + knob + ": " + numbers->reason());
}

// The position of a word is the input's number. The count is checked before anything is connected;
// inputs beyond the last word are left as they are.
void Graph::connect(Node& node, const ScriptKnob& knob) {
  const std::vector<std::string> names = words(knob.value);
  Op& op = *node.op();
  if (static_cast<int>(names.size()) > op.inputs())
    fail(knob.place, describe_node(node) + " has " + std::to_string(op.inputs()) + " input" +
                         (op.inputs() == 1 ? "" : "s") + ", not " + std::to_string(names.size()));
  for (size_t n = 0; n < names.size(); ++n) {
    // "A - B" connects input 0 to A and input 2 to B, and leaves input 1 alone.
    if (names[n] == "-") continue;
    Node* from = find(names[n]);
    if (!from)
      fail(knob.place, "input " + std::to_string(n) + " of node " + node.name() + " names " +
                           names[n] + ", and no node has that name");
    op.set_input(static_cast<int>(n), from->op());
  }
}

// Keeps its own stack of (op, next input to look at), so a long chain of nodes cannot exhaust the
// call stack. The states are shared between starting nodes, so an op that is Done is not walked
// again.
void Graph::check_loops() const {
  // Depth-first over the inputs; a node met again while on the path is a loop.
  enum State { Unseen, OnPath, Done };
  std::map<const Op*, State> state;
  for (const auto& start : nodes_) {
    std::vector<std::pair<const Op*, int>> path{{start->op(), 0}};
    if (state[start->op()] == Done) continue;
    state[start->op()] = OnPath;
    while (!path.empty()) {
      // These are references into the top entry, so next++ below records the progress in the stack
      // itself. emplace_back may move the entries, so neither name may be used after it.
      auto& [op, next] = path.back();
      if (next == op->inputs()) {
        state[op] = Done;
        path.pop_back();
        continue;
      }
      const Op* in = op->input(next++);
      // Reaching a finished op again is no loop: two nodes may share one input.
      if (!in || state[in] == Done) continue;
      if (state[in] == OnPath)
        throw ScriptError("The inputs of node " + in->node()->name() +
                          " lead back to itself: a graph can hold no loop.");
      state[in] = OnPath;
      path.emplace_back(in, 0);
    }
  }
}

// Writes the range, then the nodes in the order they were created. Names are written explicitly,
// so automatic ones stay the same when the text is read again.
void Graph::write(std::ostream& out) const {
  if (range_)
    out << kRoot << " {\n first_frame " << range_->first << "\n last_frame " << range_->last
        << "\n}\n";
  for (const auto& node : nodes_) {
    out << node->class_name() << " {\n name " << node->name() << '\n';
    const Op& op = *node->op();
    // Drops unconnected inputs from the end only. Those in between are written as "-" to keep the
    // positions: A, none, B, none becomes "A - B".
    int connected = op.inputs();
    while (connected > 0 && !op.input(connected - 1)) --connected;
    if (connected > 0) {
      out << " inputs {";
      for (int n = 0; n < connected; ++n) {
        const Op* in = op.input(n);
        out << (n ? " " : "") << (in && in->node() ? in->node()->name() : "-");
      }
      out << "}\n";
    }
    for (const Knob* knob : node->knobs()) {
      const auto* host_knob = dynamic_cast<const HostKnob*>(knob);
      if (knob->name().empty() || (host_knob && !host_knob->holds_value())) continue;
      // Host knobs still at their default are left out, unless fixed_true_query() holds for them.
      if (host_knob && host_knob->at_default() && !knob->fixed_true_query()) continue;
      out << ' ' << knob->name() << ' ';
      if (!host_knob) {
        // A plug-in's knob writes its own braces, exactly as it reads them back.
        knob->write_script(out, nullptr, true);
      } else {
        // The value is first written without braces into a string, so that write_value gets the
        // complete text and can write it as one script value.
        std::ostringstream text;
        knob->write_script(text, nullptr, false);
        write_value(out, text.str());
      }
      out << '\n';
    }
    out << "}\n";
  }
}

}  // namespace Zy::Host
