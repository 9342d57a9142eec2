// SPDX-License-Identifier: Apache-2.0
// The conversions every binding shares, at the edge between Python and the
// program library: errors into Python exceptions, checked arguments, numpy
// arrays of pixels and points, curves, knob values and frame ranges, and
// callbacks and interruptions across the GIL.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Zy/Host/Node.h"
#include "Zy/Image/ImagePlane.h"
#include "curves/curve_types.h"
#include "frame_range.h"
#include "interrupt.h"

namespace morvane_python {

namespace py = pybind11;

// ---- errors ----------------------------------------------------------------

// Raised in Python as morvane.RenderError.
class RenderFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Defines morvane.Error, ScriptError (with `file` and `line`), RenderError
// and NodeWarning, and turns the host's exceptions into them: ScriptError
// for scripts, OSError for files that cannot be written, ValueError for
// curve edits that break the curves' rules, morvane.Error for the rest.
void register_errors(py::module_& module);

// Runs a render (or a mapping): any failure of the host, a node or a file
// reaches Python as morvane.RenderError, its message the host's sentence.
template <class Work>
decltype(auto) rendering(Work&& work) {
  try {
    return work();
  } catch (const py::error_already_set&) {
    throw;
  } catch (const py::builtin_exception&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const morvane::Interrupted&) {
    throw;
  } catch (const std::exception& e) {
    throw RenderFailure(e.what());
  }
}

// ---- arguments -------------------------------------------------------------

// Each throws py::value_error (ValueError) naming the argument and the value.
double checked_frame(double frame);
int checked_threads(int threads);
double checked_proxy(double proxy);
size_t checked_max_pairs(long long max_pairs);

// `frames` as script.render takes it: None (the Root's range), a frame, a
// (first, last) pair, a range of step 1 or the command line's "A-B".
std::optional<morvane::FrameRange> frame_range_from_python(const py::handle& frames);

// ---- arrays ----------------------------------------------------------------

// The plane as a float32 array (height, width, channels) of its own memory,
// owned through a capsule, with no copy; row 0 of the array is the top of
// the picture (the plane's rows count upwards, so the rows run backwards
// in memory).
py::array image_array(Zy::Image::ImagePlane&& plane);

// `points` as a C-contiguous float64 array of shape (n, columns): any
// array-like of real numbers (not booleans), every value finite. Throws
// ValueError naming `what`, the shape or dtype, or the first value that is
// not finite.
py::array_t<double> point_array(const py::handle& points, py::ssize_t columns, const char* what);

// ---- curves ----------------------------------------------------------------

// A curve set as a list of morvane.Curve(closed, points): points a float64
// array (n, 6) of x, y, in_dx, in_dy, out_dx, out_dy per control point.
py::list curves_to_python(const Zarn::Morvane::StrokeSet& set);

// A list of (closed, points) pairs: points an array-like (n, 6), or (n, 2)
// for points without tangents. Throws ValueError naming `knob`, the curve
// and what is wrong with it (NaN points among them, and numbers beyond a
// float's range).
Zarn::Morvane::StrokeSet curves_from_python(const py::handle& curves, const std::string& knob);

// ---- knob values -----------------------------------------------------------

// What a knob holds, copied out of the graph (under its lock, without the
// GIL) so that it becomes Python objects after.
struct KnobValue {
  enum class Kind { Integer, Number, Check, Choice, Pair, Text, Curves, Other };
  Kind kind = Kind::Other;
  std::string knob;                // its name
  std::string knob_class;          // the knob's class, for messages
  std::vector<double> numbers;     // each value at the frame asked for, as the node stores it
  std::vector<std::string> items;  // the labels of a choice
  bool animated = false;
  std::string text;                 // a text knob's value
  Zarn::Morvane::StrokeSet curves;  // a curve knob's curves
};

// The knobs of `node` that hold a value, in declaration order.
std::vector<std::string> value_knobs(Zy::Host::Node& node);

// The value of knob `name` at `frame` (none: as it stands, which an animated
// number has not). Throws py::value_error for a knob the node lacks, one
// without a value and an animated number read without a frame. With
// `kind_only`, only what the knob is: its kind, name, class and items.
KnobValue read_knob(Zy::Host::Node& node, const std::string& name, std::optional<double> frame,
                    bool kind_only = false);

py::object knob_value_to_python(const KnobValue& value);

// The script text that sets a knob of `value`'s kind to `object`. Throws
// py::value_error when `object` is no value of that kind.
std::string knob_text_from_python(const KnobValue& value, const py::handle& object);

// Throws py::value_error unless `value`'s knob is a number knob, whose
// values can have keys (a curve knob's are keyshapes).
void check_keyed(const KnobValue& value);

// The numbers of a key of `value`'s knob for `object`: one per value of
// the knob (a number, True or False, an item's label or index, or a pair of
// numbers for a knob of two values, one number setting both).
std::vector<double> key_values_from_python(const KnobValue& value, const py::handle& object);

// A key's value as Python shows the knob's values (an int, a float, a bool
// or an item's label).
py::object key_value_to_python(const KnobValue& value, double number);

// ---- callbacks and interruptions -------------------------------------------

// A Python callable called from the program library's threads: each call
// takes the GIL; a Python exception it raises stops the work (as a C++
// exception through it) and is raised again by rethrow_if_failed. `work`
// stands for what the callback reports on (a script, busy meanwhile):
// running_callback_of() names it while the callable runs on that thread.
class PythonCallback {
 public:
  PythonCallback(py::object callable, const void* work)
      : callable_(std::move(callable)), work_(work) {}
  // Without the GIL.
  template <class... Args>
  void operator()(Args&&... args) {
    py::gil_scoped_acquire gil;
    const Running running(work_);
    try {
      callable_(std::forward<Args>(args)...);
    } catch (py::error_already_set& e) {
      failure_ = std::move(e);
      throw CallbackFailed();
    }
  }
  // With the GIL: raises the callable's exception, if it raised one.
  void rethrow_if_failed();

  // The work whose callback runs on this thread now, or null.
  static const void* running_callback_of() { return running_; }

  struct CallbackFailed : std::runtime_error {
    CallbackFailed() : std::runtime_error("The progress callback raised an exception.") {}
  };

 private:
  // Names the work while its callable runs.
  struct Running {
    explicit Running(const void* work) : previous(running_) { running_ = work; }
    ~Running() { running_ = previous; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    const void* previous;
  };
  static thread_local const void* running_;

  py::object callable_;
  const void* work_;
  std::optional<py::error_already_set> failure_;
};

// While it lives on Python's main thread, SIGINT and SIGTERM are noted by
// the program library, whose renders stop at their next row. Elsewhere it
// notes nothing: Python gives signals to its main thread.
class Interruptible {
 public:
  Interruptible();
  ~Interruptible();
  Interruptible(const Interruptible&) = delete;
  Interruptible& operator=(const Interruptible&) = delete;
  // The rows' checkpoint, for the program library's row callbacks.
  void checkpoint() const;
  // Whether a signal was noted, for work that asks rather than throws.
  bool noted() const;
  // With the GIL, for a render that `stop` stopped: the signal goes to
  // Python's own handlers as if no render had run (KeyboardInterrupt for
  // SIGINT; SIGTERM ends the process unless a handler says otherwise). A
  // render on another thread, stopped by a signal the main thread noted,
  // raises RenderError.
  [[noreturn]] void raise_for(const morvane::Interrupted& stop);

 private:
  struct Guard;
  std::unique_ptr<Guard> guard_;
};

}  // namespace morvane_python
