// SPDX-License-Identifier: Apache-2.0
// The render road: check everything that can be checked before the first
// pixel, then for each frame store the knobs, render each Write node's rows
// in parallel and write its files atomically. Frames overlap as a pipeline:
// while frame N renders, the files of frame N + 1 are read and the images of
// frame N - 1 are written, one frame ahead and one behind at most.
#include "render_command.h"

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <mutex>
#include <sstream>

#include "Zy/Host/ImageFile.h"
#include "Zy/Host/ReadOp.h"
#include "Zy/Host/RowEngine.h"
#include "Zy/Host/WriteOp.h"
#include "interrupt.h"
#include "progress.h"
#include "read_ahead.h"
#include "render_check.h"
#include "write_behind.h"

namespace morvane {

using namespace Zy::Host;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<ReadOp*> read_nodes(const Graph& graph) {
  std::vector<ReadOp*> reads;
  for (const auto& node : graph.nodes())
    if (auto* read = dynamic_cast<ReadOp*>(node->op())) reads.push_back(read);
  return reads;
}

// Which frames are completely written, told by the writing thread.
class WrittenFrames {
 public:
  WrittenFrames(int first, size_t images_per_frame)
      : next_(first), images_per_frame_(images_per_frame) {}
  void image_written() {
    std::lock_guard<std::mutex> hold(lock_);
    if (++images_ == images_per_frame_) images_ = 0, ++next_;
  }
  // The first frame not completely written.
  long long first_missing() {
    std::lock_guard<std::mutex> hold(lock_);
    return next_;
  }

 private:
  std::mutex lock_;
  long long next_;
  size_t images_per_frame_;
  size_t images_ = 0;
};

}  // namespace

int run_render(const RenderRequest& request) {
  const InterruptGuard interrupt_guard;
  std::optional<WrittenFrames> done;
  try {
    const Session session;
    const CheckedRender checked = check_render(session, request);
    const std::vector<WriteOp*>& writes = checked.writes;
    const Graph* graph = checked.graph.get();
    const FrameRange range = checked.range;
    const std::vector<ReadOp*> reads = read_nodes(*graph);
    done.emplace(range.first, writes.size());

    const Progress::Style style = request.quiet           ? Progress::Style::Quiet
                                  : isatty(STDERR_FILENO) ? Progress::Style::Bar
                                                          : Progress::Style::Lines;
    Progress progress(std::cerr, style, range.count() * static_cast<int64_t>(writes.size()));
    WriteBehind writer([&](const ImageToWrite& image, double write_seconds) {
      if (request.timing) {
        std::ostringstream line;
        line << "Frame " << image.frame << " of " << image.node << ": read in "
             << image.read_seconds << " s, rendered in " << image.render_seconds
             << " s, written in " << write_seconds << " s.\n";
        progress.note(line.str());
      }
      progress.written(image.path, image.frame);
      done->image_written();
    });
    ReadAhead ahead;
    RenderOptions options;
    options.threads = request.threads;
    options.progress = [&progress](int rows_done, int total) {
      throw_if_interrupted();  // a signal stops the rows
      progress.rows(rows_done, total);
    };
    for (long long frame = range.first; frame <= range.last; ++frame) {
      throw_if_interrupted();
      OutputContext context;
      context.setFrame(static_cast<double>(frame));
      if (request.proxy != 1.0) {
        const auto scale = static_cast<float>(request.proxy);
        context.set_proxy(Vector2(scale, scale), Vector2(0, 0));
      }
      store_knobs(*graph, context);
      ahead.offer();
      const double read = ahead.seconds();
      std::vector<ImageToWrite> images;
      for (WriteOp* write : writes) {
        const Clock::time_point start = Clock::now();
        // Once the last Write's requests are made, the reads of this frame
        // are known and the next frame's can start.
        options.requested = [&, last = write == writes.back()] {
          if (last && frame < range.last) ahead.start(reads, static_cast<int>(frame + 1));
        };
        ImageToWrite image;
        image.plane = render(*write, context, write->written_channels(), options);
        check_frame_has_pixels(*write);
        image.node = write->node() ? write->node()->name() : "Write";
        image.path = write->file_for_frame(static_cast<double>(frame));
        image.frame = static_cast<int>(frame);
        image.width = write->format().width();
        image.height = write->format().height();
        image.type = write->sample_type();
        image.read_seconds = read;
        image.render_seconds = seconds_since(start);
        images.push_back(std::move(image));
      }
      writer.write(std::move(images));  // once the previous frame is written
    }
    writer.finish();
    return 0;
  } catch (const Interrupted& e) {
    if (done)
      std::cerr << "morvane: " << e.signal_name() << " interrupted the render at frame "
                << done->first_missing()
                << "; the frames before it are written, and nothing of it is left.\n";
    else
      std::cerr << "morvane: " << e.signal_name()
                << " interrupted the render before its first frame.\n";
    return e.exit_status();
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace morvane
