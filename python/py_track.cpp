// SPDX-License-Identifier: Apache-2.0
// morvane.track and its TrackResult: a curve knob's curves followed through
// the footage they lie on, as `morvane track` follows them, through the
// tracker's job.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>

#include "bound_script.h"
#include "conversions.h"
#include "script_command.h"
#include "track/track_job.h"

namespace morvane_python {

namespace {

using namespace Zarn::Morvane;

// Turns the Python arguments into a request without looking at the script; whether the request
// fits the script shows later, when track() makes its TrackJob.
TrackRequest request_from_python(const py::handle& frames,
                                 const std::optional<std::vector<int>>& curves,
                                 const std::string& motion, const std::string& direction,
                                 bool replace) {
  const std::optional<morvane::FrameRange> range = frame_range_from_python(frames);
  // Unlike render(), which passes an absent range on to its check, a track refuses to start
  // without one.
  if (!range)
    throw py::value_error("A track needs its frames: a (first, last) pair, a range or \"A-B\".");
  TrackRequest request;
  request.first = range->first;
  request.last = range->last;
  // The comparison is exact, so "Forward" with a capital is refused like any other unknown word.
  if (direction == "forward")
    request.direction = TrackDirection::Forward;
  else if (direction == "backward")
    request.direction = TrackDirection::Backward;
  else if (direction == "between")
    request.direction = TrackDirection::Between;
  else
    throw py::value_error("direction is 'forward', 'backward' or 'between', not '" + direction +
                          "'.");
  if (curves) {
    // Only the lower end can be checked here, since the knob and its number of curves are not at
    // hand.
    for (int curve : *curves)
      if (curve < 0)
        throw py::value_error("Curves are counted from 0, so " + std::to_string(curve) +
                              " is none.");
    request.curves = *curves;
    // unique() drops equal neighbours only, so the sort must come first: 3, 1, 3, 0 becomes 0, 1,
    // 3, 3 and then 0, 1, 3.
    std::sort(request.curves.begin(), request.curves.end());
    request.curves.erase(std::unique(request.curves.begin(), request.curves.end()),
                         request.curves.end());
  }
  request.replace_keys = replace;
  try {
    // An unknown motion name comes back as a TrackError and is turned into a ValueError, as for
    // the other arguments.
    request.settings.motion = parse_motion_model(motion);
  } catch (const TrackError& e) {
    throw py::value_error(e.what());
  }
  return request;
}

// Makes the request, tracks on a parsed copy of the script, and writes the result into the real
// node as the last step. An exception at an earlier step therefore leaves the knob as it was.
TrackResult track(const BoundNode& bound, const std::string& knob, const py::object& frames,
                  const std::optional<std::vector<int>>& curves, const std::string& motion,
                  const std::string& direction, bool replace, const py::object& progress) {
  const TrackRequest request = request_from_python(frames, curves, motion, direction, replace);
  if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
    throw py::value_error("progress must be a callable (done, total, frame) or None, not " +
                          std::string(py::repr(progress)) + ".");
  // Lives outside the try block so that the last handler can still ask it for the progress
  // function's own exception.
  std::optional<PythonCallback> callback;
  if (!progress.is_none()) callback.emplace(progress, bound.script.get());
  Interruptible interruptible;
  BoundScript& script = *bound.script;
  try {
    return bound.run([&](Zy::Host::Graph& graph, Zy::Host::Node& node) {
      // As the command line does, the footage is read through a graph of its
      // own, so that nothing but the tracked knob changes in the script.
      const auto footage = session().parse(morvane::script_text(graph), script.name, script.folder,
                                           {}, &script.messages);
      // The hooks set below hold references to locals of this call, so the observer must not be
      // used after it. Without a callback `progress` stays unset.
      TrackObserver observer;
      if (callback)
        observer.progress = [&](int done, int total, int frame) {
          (*callback)(done, total, frame);
        };
      // Lets the job see a noted interrupt. A run that was cut short comes back as a result with
      // `cancelled` set, which is looked at below.
      observer.cancelled = [&] { return interruptible.noted(); };
      TrackResult result = rendering([&] {
        // The optional lets the job be constructed inside the try block and run outside it, so
        // that only a TrackError from the constructor becomes a ValueError; one thrown during the
        // run goes to rendering() instead.
        std::optional<TrackJob> job;
        try {
          // The node is passed by name because `node` itself belongs to the script's graph, not to
          // `footage`.
          job.emplace(*footage, node.name(), knob, request);
        } catch (const TrackError& e) {
          throw py::value_error(e.what());  // the request does not fit the script
        }
        return job->run(observer);
      });
      // This has to come before apply_track(): a run cancelled at frame 40 of 100 would otherwise
      // put its partial result into the knob.
      if (result.cancelled) throw morvane::Interrupted(morvane::interrupt_signal());
      apply_track(node, result);
      return result;
    });
  } catch (const morvane::Interrupted& e) {
    // Takes the exception thrown above for a cancelled run as well as an Interrupted from deeper
    // down, so both end the same way for the caller.
    interruptible.raise_for(e);
  } catch (...) {
    if (callback) callback->rethrow_if_failed();
    throw;
  }
}

}  // namespace

void bind_track(py::module_& module) {
  py::class_<CurveStop>(module, "CurveStop",
                        "A curve whose tracking stopped: the tracker could not follow it into "
                        "a frame with confidence.")
      .def_readonly("curve", &CurveStop::curve, "The curve, counted from 0.")
      .def_readonly("last_good_frame", &CurveStop::last_good_frame,
                    "Its shape holds from this frame to the end of the run.")
      .def_readonly("failed_frame", &CurveStop::failed_frame,
                    "The frame it could not be followed into.")
      .def_readonly("reason", &CurveStop::reason, "Why, in a clause.")
      .def("__repr__", [](const CurveStop& stop) {
        return "<morvane.CurveStop curve " + std::to_string(stop.curve) + " at frame " +
               std::to_string(stop.failed_frame) + ": " + stop.reason + ">";
      });
  // The sequence members are converted by pybind11/stl.h into a new Python list at each read, so
  // changing such a list does not change the result.
  py::class_<TrackResult>(module, "TrackResult", "What morvane.track set.")
      .def_readonly("knob", &TrackResult::knob, "The tracked knob's name.")
      .def_readonly("keyed", &TrackResult::keyed,
                    "The frames whose keyshapes the track set, ascending.")
      .def_readonly("kept", &TrackResult::kept,
                    "Keys inside the range left as they were (replace=False).")
      .def_readonly("stops", &TrackResult::stops, "The curves the tracker stopped, as CurveStop.")
      .def_readonly("notes", &TrackResult::notes,
                    "One line for every stop and every run of frames where a curve lost some "
                    "samples and its points there followed the rest of the curve.")
      .def("__repr__", [](const TrackResult& result) {
        // Counts the frames that were set, not those kept: 24 keyed frames on a knob named "src"
        // show as "<morvane.TrackResult src: 24 keyshapes set>".
        return "<morvane.TrackResult " + result.knob + ": " + std::to_string(result.keyed.size()) +
               " keyshapes set>";
      });
  module.def("track", &track, py::arg("node"), py::arg("knob"), py::arg("frames"), py::kw_only(),
             py::arg("curves") = py::none(), py::arg("motion") = "affine",
             py::arg("direction") = "forward", py::arg("replace") = false,
             py::arg("progress") = py::none(),
             "Follows the curves of a curve knob of `node` through the footage they lie on, as "
             "`morvane track` does, and sets a keyshape at every frame of `frames` (a (first, "
             "last) pair, a range or \"A-B\", two frames or more): `curves` counted from 0 "
             "(None: every curve with points), `motion` 'translation', 'similarity', 'affine' "
             "or 'perspective', `direction` 'forward' (from the first frame's keyshape), "
             "'backward' (from the last's) or 'between' (from both, cross-faded); keys inside "
             "the range are replaced only with `replace`. `progress(done, total, frame)` is "
             "called after each frame. The knob is set as one edit when the track ends; "
             "nothing changes when it fails. ValueError for a request that does not fit the "
             "script, RenderError for footage that cannot be read; Ctrl+C stops it.");
}

}  // namespace morvane_python
