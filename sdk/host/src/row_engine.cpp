// SPDX-License-Identifier: Apache-2.0
// The row engine: the host's road from an output context to an image plane.
#include "Zy/Host/RowEngine.h"

#include <tbb/task_arena.h>

#include <mutex>
#include <set>
#include <vector>

#include "Zy/Image/Row.h"
#include "parallel_rows.h"
#include "render_faults.h"

namespace Zy::Host {

namespace {

// Every operator that `output` reads from, itself included, once each.
std::vector<Op*> upstream(Op& output) {
  std::vector<Op*> ops;
  std::set<Op*> seen;
  std::vector<Op*> todo{&output};
  while (!todo.empty()) {
    Op* op = todo.back();
    todo.pop_back();
    // Skips unconnected inputs and operators already met, so one feeding several others is listed
    // once and a loop would still end.
    if (!op || !seen.insert(op).second) continue;
    ops.push_back(op);
    for (int n = 0; n < op->inputs(); ++n) todo.push_back(op->input(n));
  }
  return ops;
}

// All operators get the context and are invalidated before the output is validated, so none
// answers from an earlier context. Old requests are forgotten last; otherwise ReadOp, which loads
// for all requests since the last forget_request, would read for them again.
void prepare(Iop& output, const OutputContext& context) {
  for (Op* op : upstream(output)) {
    op->setOutputContext(context);
    op->invalidate();
  }
  output.validate(true);
  for (Op* op : upstream(output))
    if (auto* iop = dynamic_cast<Iop*>(op)) iop->forget_request();
}

}  // namespace

// Expects an operator already validated and requested for this area, as both render functions
// arrange; it does neither itself.
ImagePlane render_rows(Iop& op, const Box& area, const ChannelSet& channels,
                       const RenderOptions& options) {
  ImagePlane plane(area, channels);
  const Box& box = plane.box();
  const int total = box.h();
  std::mutex progress_lock;
  int done = 0;
  tbb::task_arena arena(options.threads > 0 ? options.threads : tbb::task_arena::automatic);
  arena.execute([&] {
    detail::parallel_rows(box.y(), box.t(), [&](int first, int end) {
      // One Row per task, and tasks write different rows of the plane, so the pixel work takes no
      // lock.
      Row row(box.x(), box.r());
      for (int y = first; y < end; ++y) {
        op.get(y, box.x(), box.r(), channels, row);
        plane.write_row(y, box.x(), box.r(), row);
        if (options.progress) {
          std::lock_guard<std::mutex> hold(progress_lock);
          // Called from worker threads, one at a time, with a count that rises by one up to total.
          // Rows finish in any order, so it is a count and not a row number.
          options.progress(++done, total);
        }
      }
    });
  });
  return plane;
}

ImagePlane render(Iop& output, const OutputContext& context, const Box& area,
                  const ChannelSet& channels, const RenderOptions& options) {
  return faults::naming_allocation_faults(output, context.frame(), [&] {
    prepare(output, context);
    // Checked before the request, because a request can already read files into memory, as ReadOp
    // does.
    faults::check_plane_fits(output, context.frame(), area, channels);
    output.request(area.x(), area.y(), area.r(), area.t(), channels, 1);
    // Runs after the request has returned and before the first row is computed.
    if (options.requested) options.requested();
    return render_rows(output, area, channels, options);
  });
}

ImagePlane render(Iop& output, const OutputContext& context, const ChannelSet& channels,
                  const RenderOptions& options) {
  return faults::naming_allocation_faults(output, context.frame(), [&] {
    prepare(output, context);
    // The format is read after prepare(), since validation is what sets it for this context.
    const Box frame = output.format();
    faults::check_plane_fits(output, context.frame(), frame, channels);
    output.request(frame.x(), frame.y(), frame.r(), frame.t(), channels, 1);
    if (options.requested) options.requested();
    return render_rows(output, frame, channels, options);
  });
}

// Reads the format as it stands without validating, so the output must have been validated
// beforehand.
void check_frame_has_pixels(const Iop& output) {
  faults::check_frame_has_pixels(output, output.format());
}

}  // namespace Zy::Host
