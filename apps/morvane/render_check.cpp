// SPDX-License-Identifier: Apache-2.0
// The checks a render makes before the first pixel.
#include "render_check.h"

#include <stdexcept>

#include "Zy/Host/ReadOp.h"

namespace morvane {

using namespace Zy::Host;

namespace {

std::vector<WriteOp*> write_nodes(const Graph& graph) {
  std::vector<WriteOp*> writes;
  for (const auto& node : graph.nodes())
    if (auto* write = dynamic_cast<WriteOp*>(node->op())) writes.push_back(write);
  return writes;
}

// Everything that needs no pixels: files to read exist, files to write can be made.
void check_before_rendering(const Graph& graph, const std::vector<WriteOp*>& writes,
                            const FrameRange& range) {
  for (const auto& node : graph.nodes())
    if (auto* read = dynamic_cast<ReadOp*>(node->op())) read->check_frames(range.first, range.last);
  for (WriteOp* write : writes) write->check_frames(range.first, range.last);
}

}  // namespace

CheckedRender check_render(const Session& session, const RenderRequest& request) {
  CheckedRender checked;
  checked.graph = session.load(request.script, request.settings);
  checked.writes = write_nodes(*checked.graph);
  if (checked.writes.empty())
    throw std::runtime_error("the script " + request.script +
                             " has no Write node, so there is nothing to render.");
  if (request.frames)
    checked.range = *request.frames;
  else if (checked.graph->frame_range())
    checked.range = {checked.graph->frame_range()->first, checked.graph->frame_range()->last};
  OutputContext first;
  first.setFrame(checked.range.first);
  store_knobs(*checked.graph, first);  // the file names the checks look at
  check_before_rendering(*checked.graph, checked.writes, checked.range);
  return checked;
}

void store_knobs(const Graph& graph, const OutputContext& context) {
  for (const auto& node : graph.nodes()) node->store_knobs(context);
}

}  // namespace morvane
