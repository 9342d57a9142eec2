// SPDX-License-Identifier: Apache-2.0
// The checks a render makes before the first pixel.
#include "render_check.h"

#include <map>
#include <stdexcept>
#include <string>

#include "Zy/Host/ReadOp.h"
#include "input_files.h"

namespace morvane {

using namespace Zy::Host;

namespace {

std::vector<WriteOp*> write_nodes(const Graph& graph) {
  std::vector<WriteOp*> writes;
  for (const auto& node : graph.nodes())
    if (auto* write = dynamic_cast<WriteOp*>(node->op())) writes.push_back(write);
  return writes;
}

std::string name_of(const Op& op) {
  return op.node() ? op.node()->name() : op.class_name();
}

// No Write may write a file that a Read of the script reads, or that another
// Write writes, in the frames rendered: a render must not destroy its own
// inputs or its own outputs. Files are compared frame by frame.
void check_files_apart(const Graph& graph, const std::vector<WriteOp*>& writes,
                       const FrameRange& range) {
  std::vector<ReadOp*> reads;
  for (const auto& node : graph.nodes())
    if (auto* read = dynamic_cast<ReadOp*>(node->op())) reads.push_back(read);
  std::map<std::string, std::string> seen;  // file -> what uses it, for the frame
  for (long long frame = range.first; frame <= range.last; ++frame) {
    seen.clear();
    const auto f = static_cast<double>(frame);
    for (ReadOp* read : reads)
      seen.emplace(file_identity(read->file_for_frame(f)), "Read " + name_of(*read));
    for (WriteOp* write : writes) {
      const std::string path = write->file_for_frame(f);
      const auto [at, added] = seen.emplace(file_identity(path), "Write " + name_of(*write));
      if (!added)
        throw std::runtime_error("Node " + name_of(*write) + " would write " + path + " at frame " +
                                 std::to_string(frame) + ", which " + at->second +
                                 (at->second.rfind("Read", 0) == 0 ? " reads" : " writes too") +
                                 ": give it a file of its own.");
    }
  }
}

// Everything that needs no pixels: files to read exist, files to write can be made.
void check_before_rendering(const Graph& graph, const std::vector<WriteOp*>& writes,
                            const FrameRange& range) {
  for (const auto& node : graph.nodes())
    if (auto* read = dynamic_cast<ReadOp*>(node->op())) read->check_frames(range.first, range.last);
  for (WriteOp* write : writes) write->check_frames(range.first, range.last);
  check_files_apart(graph, writes, range);
}

}  // namespace

CheckedRender check_render(const Graph& graph, const std::optional<FrameRange>& frames,
                           const std::string& script) {
  CheckedRender checked;
  checked.writes = write_nodes(graph);
  if (checked.writes.empty())
    throw std::runtime_error("the script " + script +
                             " has no Write node, so there is nothing to render.");
  if (frames)
    checked.range = *frames;
  else if (graph.frame_range())
    checked.range = {graph.frame_range()->first, graph.frame_range()->last};
  OutputContext first;
  first.setFrame(checked.range.first);
  store_knobs(graph, first);  // the file names the checks look at
  check_before_rendering(graph, checked.writes, checked.range);
  return checked;
}

void store_knobs(const Graph& graph, const OutputContext& context) {
  for (const auto& node : graph.nodes()) node->store_knobs(context);
}

}  // namespace morvane
