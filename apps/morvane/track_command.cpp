// SPDX-License-Identifier: Apache-2.0
// `morvane track`: a thin adapter over the tracker's job. The script is read
// twice: one graph reads the footage frame by frame, the other takes the
// tracked knob and is saved, so that nothing else of the script changes.
#include "track_command.h"

#include <iostream>

#include "Zy/Host/AtomicFile.h"
#include "frame_range.h"
#include "interrupt.h"
#include "progress.h"
#include "script_command.h"
#include "session.h"
#include "track/track_job.h"

namespace morvane {

using namespace Zarn::Morvane;

namespace {

// The request in the tracker's terms; throws with a sentence for a bad option.
TrackRequest tracker_request(const TrackCommandRequest& command) {
  // Each parser throws on bad text, and run_track turns anything thrown here into exit status 2.
  const FrameRange range = parse_frame_range(command.frames);
  TrackRequest request;
  request.first = range.first;
  request.last = range.last;
  // Between wins when both flags are set, and Forward is what remains when neither is.
  request.direction = command.between    ? TrackDirection::Between
                      : command.backward ? TrackDirection::Backward
                                         : TrackDirection::Forward;
  // An empty option leaves the request's own default for the curves instead of being parsed as a
  // list.
  if (!command.curves.empty()) request.curves = parse_curve_list(command.curves);
  request.replace_keys = command.replace;
  request.settings.motion = parse_motion_model(command.motion);
  return request;
}

// Joins frames as a sentence does: 3 alone gives "3", two give "3 and 7", three give "3, 7 and 9",
// and an empty list gives an empty string.
std::string frames_list(const std::vector<int>& frames) {
  std::string text;
  for (size_t i = 0; i < frames.size(); ++i)
    text += (i == 0 ? "" : i + 1 == frames.size() ? " and " : ", ") + std::to_string(frames[i]);
  return text;
}

}  // namespace

// Options are read in a try block of their own so that a mistake in them returns 2, while faults
// in the work itself return 1. The request is declared outside because the second block needs it.
int run_track(const TrackCommandRequest& command) {
  TrackRequest request;
  try {
    request = tracker_request(command);
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << e.what() << '\n';
    return 2;
  }
  // Set up before any long work and kept until the function returns, so it still stands while the
  // handlers below run.
  const InterruptGuard interrupt_guard;
  // Starts at the end where tracking begins, so an interrupt before the first report still names a
  // sensible frame: for 10 to 50 backward that is 50, otherwise 10. It lives outside the try block
  // for the handler to read.
  int last_frame = request.direction == TrackDirection::Backward ? request.last : request.first;
  try {
    Zy::Host::check_output_folder(command.save);
    const Session session;
    const auto footage = session.load(command.script, {});
    TrackJob job(*footage, command.node, command.knob, request);

    Progress progress(std::cerr, Progress::style_for_standard_error(command.quiet),
                      job.frames_to_track(), "frames");
    TrackObserver observer;
    int reported = 0;
    // `done` may grow by more than one between calls. If 4 frames are reported and done is 6, the
    // loop prints steps 5 and 6, both with the current frame's number, so the count skips nothing.
    observer.progress = [&](int done, int total, int frame) {
      for (; reported < done; ++reported)
        progress.step("Tracked frame " + std::to_string(frame) + " (" +
                      std::to_string(reported + 1) + " of " + std::to_string(total) + ").\n");
      last_frame = frame;
    };
    // The job is asked to stop and returns a result marked cancelled; nothing is thrown through it
    // from here.
    observer.cancelled = [] { return interrupt_signal() != 0; };
    const TrackResult result = job.run(observer);
    // Turns a cancelled result into the exception that interrupts during saving also raise, so one
    // handler reports both.
    if (result.cancelled) throw Interrupted(interrupt_signal());
    if (!command.quiet) {
      for (const std::string& note : result.notes) progress.note("morvane: " + note + "\n");
      if (!result.kept.empty())
        progress.note("morvane: " + command.knob + " keeps its keys at " +
                      (result.kept.size() == 1 ? "frame " : "frames ") + frames_list(result.kept) +
                      " as they were (--replace replaces them).\n");
    }

    // The script as it was read, with nothing but the tracked knob changed.
    const auto saved = session.load(command.script, {});
    apply_track(*saved->find(command.node), result);
    // The whole text is made in memory before the destination is written, so a fault while making
    // it leaves the saved file alone.
    const std::string bytes = script_text(*saved);
    // An interrupt can arrive after tracking has ended. It is checked here and again through the
    // callback given to the writer, which throws the same exception.
    throw_if_interrupted();
    Zy::Host::write_file_atomically(command.save,
                                    std::vector<unsigned char>(bytes.begin(), bytes.end()),
                                    [] { throw_if_interrupted(); });
    if (!command.quiet)
      progress.note("Set " + std::to_string(result.keyed.size()) + " keyshapes of " + command.knob +
                    " from frame " + std::to_string(request.first) + " to " +
                    std::to_string(request.last) + " and saved " + command.save + ".\n");
    return 0;
  } catch (const Interrupted& e) {
    // This handler stands before the general one because handlers are tried in order, and an
    // interrupt must return its own status, not 1.
    std::cerr << "morvane: " << e.signal_name() << " interrupted the track at frame " << last_frame
              << "; nothing was saved.\n";
    return e.exit_status();
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace morvane
