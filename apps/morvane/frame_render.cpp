// SPDX-License-Identifier: Apache-2.0
// One frame into memory.
#include "frame_render.h"

#include "Zy/Host/WriteOp.h"
#include "Zy/Image/Error.h"
#include "render_check.h"

namespace morvane {

using namespace Zy::Host;
using Zy::Host::Node;

OutputContext frame_context(double frame, double proxy) {
  OutputContext context;
  context.setFrame(frame);
  // A proxy of exactly 1 leaves the context's own proxy setting untouched; 0.5 sets 0.5 on both
  // axes, so the frame keeps its proportions.
  if (proxy != 1.0) {
    const auto scale = static_cast<float>(proxy);
    context.set_proxy(Vector2(scale, scale), Vector2(0, 0));
  }
  return context;
}

ImagePlane render_stored(Iop& iop, const OutputContext& context, const ChannelSet& channels,
                         const RenderOptions& options) {
  ImagePlane plane = render(iop, context, channels, options);
  // Runs once the rows are done: a frame without pixels throws here, and its plane never reaches
  // the caller.
  check_frame_has_pixels(iop);
  return plane;
}

ImagePlane render_frame(const Graph& graph, Node& node, double frame, const FrameOptions& options) {
  // The cast gives null for a null op as well as for one that is no Iop, so both end in the error
  // below.
  auto* iop = dynamic_cast<Iop*>(node.op());
  if (!iop)
    throw Zy::Image::Error("The node " + node.name() + " (class " + node.class_name() +
                           ") makes no image, so it has no frame to render.");
  const OutputContext context = frame_context(frame, options.proxy);
  // render_stored stores no knobs itself, so this must come before it, with the same context.
  store_knobs(graph, context);
  // A Write's channels are a knob of the frame, known once the knobs are stored.
  ChannelSet channels = Mask_RGBA;
  // The caller's channels win even over a Write's own.
  if (options.channels)
    channels = *options.channels;
  else if (const auto* write = dynamic_cast<const WriteOp*>(iop))
    channels = write->written_channels();
  RenderOptions rows;
  rows.threads = options.threads;
  rows.progress = options.rows;
  return render_stored(*iop, context, channels, rows);
}

}  // namespace morvane
