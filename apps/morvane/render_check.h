// SPDX-License-Identifier: Apache-2.0
// What `render` and `farm` share: a graph checked for rendering as far as it
// can be before the first pixel.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Zy/Host/Graph.h"
#include "Zy/Host/WriteOp.h"
#include "frame_range.h"

namespace morvane {

// The Write nodes of a graph (which must outlive it) and the frames to render.
struct CheckedRender {
  std::vector<Zy::Host::WriteOp*> writes;  // at least one
  FrameRange range;
};

// Picks the frames (`frames`, else the Root's range, else frame 1) and
// checks that the graph has a Write node, that the files to read exist and
// that the files to write can be made, none of them a file that another node
// reads or writes. Throws an exception whose message is a sentence naming
// the script (`script`, the graph's file), node or file.
CheckedRender check_render(const Zy::Host::Graph& graph, const std::optional<FrameRange>& frames,
                           const std::string& script);

// Stores every node's knobs for `context` (the file names of a frame, too).
void store_knobs(const Zy::Host::Graph& graph, const Zy::Image::OutputContext& context);

}  // namespace morvane
