// SPDX-License-Identifier: Apache-2.0
// Graphs made from script text with the host's own node classes: automatic
// names for unnamed nodes, and number knobs nested deep in braces.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Zy/Host/Graph.h"
#include "Zy/Host/HostKnobs.h"

namespace Zy::Host {
namespace {

using ::testing::HasSubstr;

// The file name given here is the one that error messages quote. Errors from parsing and from
// building the graph both reach the caller.
Graph load(const std::string& text) {
  return Graph(parse_script(text, "test.zy"));
}

// The names come in the order of graph.nodes(), which the cases below expect to be the order of
// the script.
std::vector<std::string> names(const Graph& graph) {
  std::vector<std::string> result;
  for (const auto& node : graph.nodes()) result.push_back(node->name());
  return result;
}

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// Numbers are counted for each class, but a name must be free among all nodes: a Gradient called
// Constant1 pushes the first unnamed Constant to Constant2. Gaps are filled first, so with
// Constant2 taken three unnamed nodes become 1, 3 and 4.
TEST(GraphNames, UnnamedNodesTakeTheLowestFreeNumberOfTheirClass) {
  struct Case {
    const char* script;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"Constant {}\nConstant {}\nGradient {}\nConstant {}",
       {"Constant1", "Constant2", "Gradient1", "Constant3"}},
      {"Constant {name Constant2}\nConstant {}\nConstant {}\nConstant {}",
       {"Constant2", "Constant1", "Constant3", "Constant4"}},
      {"Constant {name Constant1}\nConstant {name Constant3}\nConstant {}\nConstant {}",
       {"Constant1", "Constant3", "Constant2", "Constant4"}},
      {"Gradient {name Constant1}\nConstant {}", {"Constant1", "Constant2"}},
      // A name given further down is not taken by an automatic one first.
      {"Constant {}\nConstant {}\nConstant {name Constant1}",
       {"Constant2", "Constant3", "Constant1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(names(load(c.script)), c.names);
  }
}

// Node n of the class sits at index n - 1, which ties the name lookup to the node list. The last
// script gives Constant2 explicitly to two nodes, which is an error and not a reason to renumber.
TEST(GraphNames, ThousandsOfUnnamedNodesAreEachNamedAndFound) {
  const Graph graph = load(repeated("Constant {}\n", 3000) + "Gradient {}\n");
  ASSERT_EQ(graph.nodes().size(), 3001u);
  for (int n : {1, 2, 1500, 3000}) {
    const Node* node = graph.find("Constant" + std::to_string(n));
    ASSERT_NE(node, nullptr) << n;
    EXPECT_EQ(node, graph.nodes()[static_cast<size_t>(n - 1)].get());
  }
  EXPECT_EQ(graph.find("Gradient1"), graph.nodes().back().get());
  EXPECT_EQ(graph.find("Constant3001"), nullptr);
  EXPECT_THROW(load("Constant {name Constant2}\n" + repeated("Constant {}\n", 3) +
                    "Gradient {name Constant2}"),
               ScriptError);
}

// The node and the knob must exist, because both lookups are dereferenced directly. A knob of
// another kind makes the reference cast throw std::bad_cast.
const NumberKnob& number_knob(const Graph& graph, const char* node, const char* knob) {
  return dynamic_cast<const NumberKnob&>(*graph.find(node)->knob(knob));
}

TEST(GraphKnobs, NumbersNestedDeepInBracesReadAsTheNumber) {
  // Deep enough that a reader calling itself once for each brace could run out of stack.
  const int depth = 100000;
  const std::string nested = repeated("{", depth) + " 0.5 " + repeated("}", depth);
  const Graph graph = load("Constant {\n name C\n red " + nested + "\n}");
  EXPECT_EQ(number_knob(graph, "C", "red").value(0).constant(), 0.5);

  // Two numbers deep inside are refused, naming the line and the knob.
  const std::string two = repeated("{", depth) + "0.5} {0.25" + repeated("}", depth);
  // The braces match, 100001 of each; what is refused is the pair of groups {0.5} and {0.25} at
  // the centre, counted as 2 words where one value is wanted. The red line is the third of the
  // script.
  try {
    load("Constant {\n name C\n red " + two + "\n}");
    ADD_FAILURE() << "unbalanced braces were read";
  } catch (const ScriptError& e) {
    EXPECT_THAT(e.what(), HasSubstr("test.zy:3: node C (class Constant) cannot take the value"));
    EXPECT_THAT(e.what(), HasSubstr("for knob red: expected one value or a key list, found 2 "
                                    "words."));
  }
}

// Graph faults keep the place of the text they are about.
TEST(GraphErrors, FaultsKeepTheirPlace) {
  const struct {
    const char* script;
    int line;
  } cases[] = {
      {"Constant {\n name C\n red x\n}", 3},
      {"Constant {}\n\nUnknownClass {}", 3},
      {"Constant {\n name C\n inputs {Nobody}\n}", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    try {
      load(c.script);
      ADD_FAILURE() << "loaded";
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.place().file, "test.zy");
      EXPECT_EQ(e.place().line, c.line);
      EXPECT_THAT(e.what(), ::testing::StartsWith("test.zy:" + std::to_string(c.line) + ": "));
    }
  }
}

// A key set through the graph is a key the knob's own text holds; a key it
// refuses names the place, the node, the knob and why, and changes nothing.
TEST(GraphKnobs, KeysAreSetThroughTheKnobsOwnText) {
  Graph graph =
      load("Constant {\n name C\n red 0.25\n}\nCheckerBoard {\n name B\n}\nWrite { name W }");
  Node& c = *graph.find("C");
  graph.set_key(c, "red", 10, {1.0}, {"C.red", 0});
  EXPECT_EQ(knob_script_text(*c.knob("red")), "keys 10 1");  // the constant is gone
  graph.set_key(c, "red", 1, {0.5}, {"C.red", 0});
  // There is one key for each frame, and keys are kept in frame order whatever order they are set
  // in, so 10, 1, 10, 4.5 ends as three keys.
  graph.set_key(c, "red", 10, {0.75}, {"C.red", 0});  // replaces the key at 10
  graph.set_key(c, "red", 4.5, {0.1}, {"C.red", 0});
  EXPECT_EQ(knob_script_text(*c.knob("red")), "keys 1 0.5 4.5 0.1 10 0.75");
  // Compared as floats, so a difference below float precision between the stored value and 0.1
  // does not matter.
  EXPECT_FLOAT_EQ(static_cast<float>(number_knob(graph, "C", "red").stored_at(0, 4.5)), 0.1f);

  // The refusals cover the frame, the value, the number of values, the knob's type, a missing knob
  // and a knob without numbers. 1e39 is finite as a double but above the largest float, about
  // 3.4e38.
  const struct {
    const char* node;
    const char* knob;
    double frame;
    std::vector<double> values;
    const char* message;
  } refused[] = {
      {"C",
       "red",
       std::nan(""),
       {1.0},
       "C.red: node C (class Constant) cannot take that key for knob red: \"nan\" is not a "
       "finite frame for a key."},
      {"C", "red", 2, {std::nan("")}, "\"nan\" is not a finite number."},
      {"C", "red", 2, {1e39}, "\"1e+39\" is beyond the range of a float."},
      {"C", "red", 2, {1.0, 2.0}, "a key of this knob holds 1 value, not 2."},
      {"B", "width", 2, {2.5}, "\"2.5\" is not a whole number"},
      {"B", "blue", 2, {1.0}, "has no knob named 'blue'"},
      {"W", "file", 2, {1.0}, "knob file of node W (class Write) holds no numbers to key."},
  };
  // Taken once before the loop, so a single comparison at the end shows that none of the refused
  // keys altered this knob.
  const std::string before = knob_script_text(*c.knob("red"));
  for (const auto& r : refused) {
    SCOPED_TRACE(r.message);
    Node& node = *graph.find(r.node);
    try {
      graph.set_key(node, r.knob, r.frame, r.values, {node.name() + "." + r.knob, 0});
      ADD_FAILURE() << "set";
    } catch (const ScriptError& e) {
      EXPECT_THAT(e.what(), HasSubstr(r.message));
    }
  }
  EXPECT_EQ(knob_script_text(*c.knob("red")), before);
}

}  // namespace
}  // namespace Zy::Host
