// SPDX-License-Identifier: Apache-2.0
// libFuzzer target for viewer event text (`morvane draw --events`): read,
// then played on a viewer showing a Morvane node, with the plug-in loaded
// by dlopen as the host loads it. A refused text must name its line in one
// short printable line; an accepted one holds only positions a float keeps
// and menu answers of 0 or above; whatever the events do, the node saves as
// text that loads again and holds only finite numbers.
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Zy/Host/Graph.h"
#include "Zy/Host/MessageSink.h"
#include "Zy/Host/PluginLoader.h"
#include "Zy/Host/Script.h"
#include "Zy/Host/Viewer.h"
#include "Zy/Host/ViewerEvents.h"
#include "quiet_graph.h"

namespace {

using namespace Zy::Host;
using fuzz_support::QuietSink;
using fuzz_support::saved;

// Beyond this many events an input only repeats what shorter ones do.
constexpr size_t kMaxEvents = 64;

// A 64 x 48 plate; the source set holds an open curve with tangents and a
// closed one without (as the border curve is), the destination set the same.
const char* const kScript =
    "Constant { name C width 64 height 48 }\n"
    "Morvane { name M inputs {C C}\n"
    " srcgrid { 2 2 2 0 { 1 2 0 0 { 1 2 0 0 10 10 -3 0 3 0 0 30 20 -3 0 3 0 0 } "
    "{ 1 3 1 0 0 0 0 0 0 0 0 64 0 0 0 0 0 0 64 48 0 0 0 0 0 } } { 1 0 0 0 0 } }\n"
    " dstgrid { 2 2 2 0 { 1 2 0 0 { 1 2 0 0 12 10 -3 0 3 0 0 30 24 -3 0 3 0 0 } "
    "{ 1 3 1 0 0 0 0 0 0 0 0 64 0 0 0 0 0 0 64 48 0 0 0 0 0 } } { 1 0 0 0 0 } }\n"
    "}\n";

// "FILE:LINE: ..." on one line of printable characters, of a length that a
// quoted word of at most 60 characters (each escaped to 4) allows.
void check_refusal(const std::string& message) {
  if (message.rfind("fuzz.txt:", 0) != 0 || message.size() > 600) std::abort();
  for (const char c : message)
    if (std::iscntrl(static_cast<unsigned char>(c))) std::abort();
}

void check_events(const std::vector<ViewerEventLine>& events) {
  for (const ViewerEventLine& e : events) {
    if (!(std::fabs(e.x) <= FLT_MAX) || !(std::fabs(e.y) <= FLT_MAX)) std::abort();
    if (e.kind == ViewerEventLine::Kind::Menu && e.item < 0) std::abort();
    if (e.kind == ViewerEventLine::Kind::Frame && !std::isfinite(e.frame)) std::abort();
  }
}

// Every number of the saved text is finite, and the text loads again.
void check_saved(const std::string& text, MessageSink& sink) {
  if (text.find("nan") != std::string::npos || text.find("inf") != std::string::npos) std::abort();
  try {
    const Graph reloaded(parse_script(text, "saved.zy"), sink);
  } catch (const ScriptError&) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PluginLoader::load(std::string(MORVANE_PLUGIN_DIR) + "/Morvane.so");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<ViewerEventLine> events;
  try {
    events = parse_viewer_events(text, "fuzz.txt");
  } catch (const ScriptError& e) {
    check_refusal(e.what());
    return 0;
  }
  check_events(events);
  if (events.size() > kMaxEvents) return 0;

  QuietSink sink;
  Graph graph(parse_script(kScript, "fuzz.zy"), sink);
  Viewer viewer;
  viewer.set_node(graph.find("M"));
  viewer.set_size(64, 48);
  viewer.set_view(1.0f, Zy::Image::Vector2(0.0f, 0.0f));
  try {
    apply_viewer_events(viewer, events, "fuzz.txt");
  } catch (const ScriptError& e) {
    check_refusal(e.what());
  }
  check_saved(saved(graph), sink);
  return 0;
}
