// SPDX-License-Identifier: Apache-2.0
// Frames through the pipeline: read ahead, rendered, written behind.
#include "render_sequence.h"

#include <chrono>

#include "Zy/Host/ReadOp.h"
#include "frame_render.h"
#include "interrupt.h"
#include "read_ahead.h"
#include "write_behind.h"

namespace morvane {

using namespace Zy::Host;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the frames in order on the calling thread, with reading and writing overlapped around the
// rendering. Each frame stores its knobs, hands the images read ahead to their nodes, renders its
// Write nodes one after another and passes the results to the writer as one batch. The read for
// the next frame starts from inside the last Write's render. An interrupt is looked for before
// each frame and at each progress call, and leaves as an exception.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<ReadOp*> read_nodes(const Graph& graph) {
  std::vector<ReadOp*> reads;
  for (const auto& node : graph.nodes())
    if (auto* read = dynamic_cast<ReadOp*>(node->op())) reads.push_back(read);
  return reads;
}

}  // namespace

void render_sequence(const Graph& graph, const CheckedRender& checked,
                     const SequenceOptions& options) {
  const std::vector<WriteOp*>& writes = checked.writes;
  const FrameRange range = checked.range;
  const std::vector<ReadOp*> reads = read_nodes(graph);

  WriteBehind writer([&options](const ImageToWrite& image, double write_seconds) {
    if (!options.written) return;
    options.written({image.node, image.path, image.frame, image.read_seconds, image.render_seconds,
                     write_seconds});
  });
  ReadAhead ahead;
  RenderOptions rows;
  rows.threads = options.threads;
  rows.progress = [&options](int done, int total) {
    throw_if_interrupted();  // a signal stops the rows
    if (options.rows) options.rows(done, total);
  };
  // The long long counter can step past range.last even when that is the largest int, so the loop
  // ends.
  for (long long frame = range.first; frame <= range.last; ++frame) {
    throw_if_interrupted();
    const OutputContext context = frame_context(static_cast<double>(frame), options.proxy);
    store_knobs(graph, context);
    // Comes after the knobs are stored and before any render of this frame, so the nodes have
    // their images when rows are asked for. It also empties the reader before the next start.
    ahead.offer();
    // Read after offer, which has waited for the thread that sets it. It is still 0 on the first
    // frame, and all Writes of a frame report the same value.
    const double read = ahead.seconds();
    std::vector<ImageToWrite> images;
    for (WriteOp* write : writes) {
      const Clock::time_point start = Clock::now();
      // Once the last Write's requests are made, the reads of this frame
      // are known and the next frame's can start.
      rows.requested = [&, last = write == writes.back()] {
        // For frames 1 to 3, reads start during 1 and 2 only, as nothing follows 3.
        if (last && frame < range.last) ahead.start(reads, static_cast<int>(frame + 1));
      };
      ImageToWrite image;
      image.plane = render_stored(*write, context, write->written_channels(), rows);
      image.node = write->node() ? write->node()->name() : "Write";
      image.path = write->file_for_frame(static_cast<double>(frame));
      image.frame = static_cast<int>(frame);
      image.width = write->format().width();
      image.height = write->format().height();
      image.settings = write->settings();
      image.read_seconds = read;
      image.render_seconds = seconds_since(start);
      images.push_back(std::move(image));
    }
    writer.write(std::move(images));  // once the previous frame is written
  }
  writer.finish();
}

}  // namespace morvane
