// SPDX-License-Identifier: Apache-2.0
// `morvane render` on the command line: check everything that can be
// checked before the first pixel, then render the sequence with its
// progress on the standard error stream, and say where a signal stopped it.
#include "render_command.h"

#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>

#include "interrupt.h"
#include "progress.h"
#include "render_check.h"
#include "render_sequence.h"
#include "session.h"

namespace morvane {

namespace {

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
    const auto graph = session.load(request.script, request.settings);
    const CheckedRender checked = check_render(*graph, request.frames, request.script);
    done.emplace(checked.range.first, checked.writes.size());

    Progress progress(std::cerr, Progress::style_for_standard_error(request.quiet),
                      checked.range.count() * static_cast<int64_t>(checked.writes.size()));
    SequenceOptions options;
    options.threads = request.threads;
    options.proxy = request.proxy;
    options.rows = [&progress](int rows_done, int total) { progress.rows(rows_done, total); };
    options.written = [&](const WrittenImage& image) {
      if (request.timing) {
        std::ostringstream line;
        line << "Frame " << image.frame << " of " << image.node << ": read in "
             << image.read_seconds << " s, rendered in " << image.render_seconds
             << " s, written in " << image.write_seconds << " s.\n";
        progress.note(line.str());
      }
      progress.written(image.path, image.frame);
      done->image_written();
    };
    render_sequence(*graph, checked, options);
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
