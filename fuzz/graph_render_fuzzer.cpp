// SPDX-License-Identifier: Apache-2.0
// libFuzzer target from script text through the graph and its knob values to
// a tiny render, with the Morvane plug-in loaded by dlopen as the host loads
// it. Besides surviving any input, a graph that loads must save as text that
// loads again and saves the same a second time. Scripts that name files
// (Read, Write) are left out, and so is work beyond a small bound: a frame of
// more than 64 x 64 pixels, or a warp whose curves could make more than
// 40 correspondences, since the fit's cost is cubic in their count.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Zy/Host/GeneratedSources.h"
#include "Zy/Host/Graph.h"
#include "Zy/Host/HostKnobs.h"
#include "Zy/Host/MessageSink.h"
#include "Zy/Host/PluginLoader.h"
#include "Zy/Host/RowEngine.h"
#include "quiet_graph.h"

namespace {

using namespace Zy::Host;
using fuzz_support::QuietSink;
using fuzz_support::saved;

constexpr int kMaxSide = 64;
constexpr double kMaxCorrespondences = 40;
constexpr size_t kMaxRenders = 4;

// At most one point per seven numbers of a curve knob's text.
double points_in(const ScriptNode& node) {
  double numbers = 0;
  for (const ScriptKnob& knob : node.knobs) {
    if (knob.name != "srcgrid" && knob.name != "dstgrid") continue;
    bool in_number = false;
    for (char c : knob.value) {
      const bool part = !std::isspace(static_cast<unsigned char>(c)) && c != '{' && c != '}';
      if (part && !in_number) ++numbers;
      in_number = part;
    }
  }
  return numbers / 7 + 1;
}

// Whether the frame's knob values, as stored, ask for little enough work.
bool small_enough(const Script& script, const Graph& graph, double frame) {
  size_t n = 0;
  for (const ScriptNode& script_node : script.nodes) {
    if (script_node.class_name == "Root") continue;
    Zy::Host::Node& node = *graph.nodes()[n++];
    if (auto* source = dynamic_cast<GeneratedSource*>(node.op()))
      if (source->width > kMaxSide || source->height > kMaxSide) return false;
    if (const auto* curveres = dynamic_cast<const NumberKnob*>(node.knob("curveres"))) {
      const double per_point = std::max(1.0, curveres->stored_at(0, frame));
      if (points_in(script_node) * per_point > kMaxCorrespondences) return false;
    }
  }
  return true;
}

// Whether every image operator that `output` reads has a data box of at
// most kMaxSide x kMaxSide pixels.
bool small_boxes(const Op& output) {
  std::set<const Op*> seen;
  std::vector<const Op*> todo{&output};
  while (!todo.empty()) {
    const Op* op = todo.back();
    todo.pop_back();
    if (!op || !seen.insert(op).second) continue;
    if (const auto* iop = dynamic_cast<const Iop*>(op)) {
      const Box& box = iop->info().box;
      if (static_cast<double>(box.w()) * box.h() > double{kMaxSide} * kMaxSide) return false;
    }
    for (int n = 0; n < op->inputs(); ++n) todo.push_back(op->input(n));
  }
  return true;
}

void render_tiny(const Script& script, const Graph& graph) {
  OutputContext context;
  context.setFrame(graph.frame_range() ? graph.frame_range()->first : 1);
  for (const auto& node : graph.nodes()) node->store_knobs(context);
  if (!small_enough(script, graph, context.frame())) return;
  RenderOptions options;
  options.threads = 1;
  size_t renders = 0;
  for (auto it = graph.nodes().rbegin(); it != graph.nodes().rend() && renders < kMaxRenders;
       ++it) {
    auto* iop = dynamic_cast<Iop*>((*it)->op());
    if (!iop) continue;
    ++renders;
    try {
      // Validation alone first: inputs are sampled over their whole data
      // box, which curves far out can make as large as they like.
      render(*iop, context, Box(), Mask_RGBA, options);
      if (!small_boxes(*iop)) continue;
      render(*iop, context, Box(-2, -2, 6, 6), Mask_RGBA, options);
    } catch (const std::exception&) {
      // A fault told as an exception is a sound answer; crashes are what count.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PluginLoader::load(std::string(MORVANE_PLUGIN_DIR) + "/Morvane.so");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Script script;
  try {
    script = parse_script(text, "fuzz.zy");
  } catch (const ScriptError&) {
    return 0;
  }
  for (const ScriptNode& node : script.nodes)
    if (node.class_name == "Read" || node.class_name == "Write") return 0;

  QuietSink sink;
  std::unique_ptr<Graph> graph;
  try {
    graph = std::make_unique<Graph>(script, sink);
  } catch (const ScriptError&) {
    return 0;
  }

  // What a graph saves loads again, and saves the same from then on.
  const std::string first = saved(*graph);
  try {
    const Graph reloaded(parse_script(first, "saved.zy"), sink);
    const std::string second = saved(reloaded);
    const Graph again(parse_script(second, "saved.zy"), sink);
    if (saved(again) != second) std::abort();
  } catch (const ScriptError&) {
    std::abort();
  }

  render_tiny(script, *graph);
  return 0;
}
