// The render road: check everything that can be checked before the first
// pixel, then for each frame store the knobs, render each Write node's rows
// in parallel and write its file atomically.
#include "render_command.h"

#include <unistd.h>

#include <chrono>
#include <iostream>

#include "Zy/Host/ImageFile.h"
#include "Zy/Host/ReadOp.h"
#include "Zy/Host/RowEngine.h"
#include "Zy/Host/WriteOp.h"
#include "progress.h"
#include "render_check.h"

namespace morvane {

using namespace Zy::Host;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads the files of the frame ahead of the render, so that reading is timed
// apart from computing: the Read nodes keep what they read, and the render's
// validation finds it there.
void read_files(const Graph& graph, const OutputContext& context) {
  for (const auto& node : graph.nodes())
    if (auto* read = dynamic_cast<ReadOp*>(node->op())) {
      read->setOutputContext(context);
      read->invalidate();
      read->validate(true);
    }
}

}  // namespace

int run_render(const RenderRequest& request) {
  try {
    const Session session;
    const CheckedRender checked = check_render(session, request);
    const std::vector<WriteOp*>& writes = checked.writes;
    const Graph* graph = checked.graph.get();
    const FrameRange range = checked.range;

    const Progress::Style style = request.quiet           ? Progress::Style::Quiet
                                  : isatty(STDERR_FILENO) ? Progress::Style::Bar
                                                          : Progress::Style::Lines;
    Progress progress(std::cerr, style, range.count() * static_cast<int>(writes.size()));
    RenderOptions options;
    options.threads = request.threads;
    options.progress = [&progress](int done, int total) { progress.rows(done, total); };
    for (int frame = range.first; frame <= range.last; ++frame) {
      OutputContext context;
      context.setFrame(frame);
      store_knobs(*graph, context);
      Clock::time_point start = Clock::now();
      read_files(*graph, context);
      const double read = seconds_since(start);
      for (WriteOp* write : writes) {
        start = Clock::now();
        const ImagePlane plane = render(*write, context, write->written_channels(), options);
        const double rendered = seconds_since(start);
        write->write(plane, frame);
        const std::string path = write->file_for_frame(frame);
        if (request.timing)
          std::cerr << "Frame " << frame << " of " << write->node()->name() << ": read in " << read
                    << " s, rendered in " << rendered << " s, written in "
                    << seconds_since(start) - rendered << " s.\n";
        progress.written(path, frame);
      }
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace morvane
