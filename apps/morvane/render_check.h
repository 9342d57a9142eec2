// SPDX-License-Identifier: Apache-2.0
// What `render` and `farm` share: a script loaded for rendering and checked
// as far as it can be before the first pixel.
#pragma once

#include <memory>
#include <vector>

#include "Zy/Host/Graph.h"
#include "Zy/Host/WriteOp.h"
#include "render_command.h"
#include "session.h"

namespace morvane {

struct CheckedRender {
  std::unique_ptr<Zy::Host::Graph> graph;
  std::vector<Zy::Host::WriteOp*> writes;  // at least one
  FrameRange range;
};

// Loads the request's script with its settings, picks the frames (the
// request's, else the Root's range, else frame 1) and checks that the files
// to read exist and the files to write can be made. Throws an exception
// whose message is a sentence naming the script, node or file.
CheckedRender check_render(const Session& session, const RenderRequest& request);

// Stores every node's knobs for `context` (the file names of a frame, too).
void store_knobs(const Zy::Host::Graph& graph, const Zy::Image::OutputContext& context);

}  // namespace morvane
