// SPDX-License-Identifier: Apache-2.0
// The row engine: computes an operator's output rows in parallel on every
// core into an image plane, after one validation, so no geometry rebuild can
// overlap the rows.
#pragma once

#include <functional>

#include "Zy/Host/ApiNames.h"
#include "Zy/Image/Box.h"
#include "Zy/Image/ChannelSet.h"
#include "Zy/Image/ImagePlane.h"
#include "Zy/Image/Iop.h"
#include "Zy/Image/OutputContext.h"

namespace Zy::Host {

struct RenderOptions {
  int threads = 0;  // 0 or less: every core
  // Called after each finished row with the rows done so far and the total;
  // calls come from the worker threads but never two at once.
  std::function<void(int done, int total)> progress;
  // Called by render() on its own thread once the input requests are made
  // and before the first row: what the inputs will read is known by then.
  std::function<void()> requested;
};

// Fills `area` of `op` with `channels` by Iop::get, rows in parallel. The
// operator must be validated and its input requests made; nothing here
// validates. Throws the first exception that a row raised.
ImagePlane render_rows(Iop& op, const Box& area, const ChannelSet& channels,
                       const RenderOptions& options);

// The whole road for one output context: every operator upstream of
// `output` computes for `context` and is invalidated; `output` is validated
// (which rebuilds what changed), earlier requests are forgotten and `area`
// with `channels` is requested once, then the rows are filled in parallel.
ImagePlane render(Iop& output, const OutputContext& context, const Box& area,
                  const ChannelSet& channels, const RenderOptions& options);
// The same for the whole frame (format) of `output` as validated.
//
// Both throw Zy::Image::Error naming the node, in one line, for an image
// that would not fit in this machine's memory and for an allocation that
// failed on the way.
ImagePlane render(Iop& output, const OutputContext& context, const ChannelSet& channels,
                  const RenderOptions& options);

// Throws Zy::Image::Error naming the node when the frame of `output`, as
// last validated, holds no pixels (a file cannot), and why when a node up
// its main inputs has nothing connected there.
void check_frame_has_pixels(const Iop& output);

}  // namespace Zy::Host
