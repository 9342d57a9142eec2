// SPDX-License-Identifier: Apache-2.0
// One frame of a node's image rendered into memory, as `morvane render`
// renders each Write node's frame: every node's knobs stored for the frame's
// output context, then the rows in parallel through the host's row engine.
#pragma once

#include <functional>
#include <optional>

#include "Zy/Host/Graph.h"
#include "Zy/Host/RowEngine.h"
#include "Zy/Image/ChannelSet.h"
#include "Zy/Image/ImagePlane.h"
#include "Zy/Image/OutputContext.h"

namespace morvane {

struct FrameOptions {
  int threads = 0;     // 0: every core
  double proxy = 1.0;  // 0 < proxy <= 1: the scale of the frame
  // The channels rendered; none: what a Write node writes (red, green and
  // blue, with alpha when chosen), red, green, blue and alpha for any other node.
  std::optional<Zy::Image::ChannelSet> channels;
  // Called with the rows done and their total, from the row threads, one
  // call at a time; an exception it throws stops the render.
  std::function<void(int done, int total)> rows;
};

// The output context of `frame` at the `proxy` scale, as every render of
// the program makes it.
Zy::Image::OutputContext frame_context(double frame, double proxy);

// Renders the image of `iop` for `context`, whose knobs are stored already:
// its whole frame with `channels`. Throws Zy::Image::Error naming the node
// when the frame holds no pixels or the rows fail.
Zy::Image::ImagePlane render_stored(Zy::Image::Iop& iop, const Zy::Image::OutputContext& context,
                                    const Zy::Image::ChannelSet& channels,
                                    const Zy::Host::RenderOptions& options);

// Renders frame `frame` of `node` (a node of `graph` that makes an image)
// into memory: the plane covers the node's frame (format) at the proxy
// scale, rows counting upwards. Throws Zy::Image::Error naming the node when
// it makes no image or its frame holds no pixels, and what a node or a file
// reports when the render fails.
Zy::Image::ImagePlane render_frame(const Zy::Host::Graph& graph, Zy::Host::Node& node, double frame,
                                   const FrameOptions& options = {});

}  // namespace morvane
