// SPDX-License-Identifier: Apache-2.0
// Conversions at the edge between Python and the program library.
#include "conversions.h"

#include <pybind11/eval.h>

#include <cmath>
#include <csignal>
#include <limits>
#include <set>
#include <sstream>

#include "Zy/Host/AtomicFile.h"
#include "Zy/Host/HostKnobs.h"
#include "Zy/Host/Script.h"
#include "command_requests.h"
#include "curve_knob_edits.h"
#include "interrupt.h"

namespace morvane_python {

namespace {

using Zarn::Morvane::ControlPoint;
using Zarn::Morvane::StrokeSet;

// The module's exception classes, kept by the module itself; set once at import.
PyObject* error_class = nullptr;
PyObject* script_error_class = nullptr;
PyObject* render_error_class = nullptr;

// Python source that register_errors runs in the module's own namespace. Deleting `collections` at
// the end keeps the helper import from staying behind as an attribute of the module.
const char* const kDefinitions = R"(
import collections

class Error(Exception):
    """A failure of the morvane module. Its message is a full sentence
    naming the script, node, knob or file concerned."""

class ScriptError(Error):
    """A script that cannot be read or made into nodes. `file` and `line`
    say where the fault is (None where that is not known)."""

    def __init__(self, message, file=None, line=None):
        super().__init__(message)
        self.file = file
        self.line = line

class RenderError(Error):
    """A render, or a mapping of points, that failed: a file that cannot be
    read or written, a node without the input it shows, a warp beyond the
    fit's limit."""

class NodeWarning(UserWarning):
    """A message of a node, such as curve points left out of the warp."""

Curve = collections.namedtuple("Curve", ["closed", "points"], module="morvane")
Curve.__doc__ = """One curve of a curve knob: `closed` (bool) and `points`, a float64
array of shape (n, 6) holding x, y, in_dx, in_dy, out_dx, out_dy of each
control point, in full-size pixels from the bottom-left corner; the
tangents are offsets from their point."""

del collections
)";

// Raises Python's ValueError. Being [[noreturn]], it can end a switch case or a whole function
// without a break or return after it.
[[noreturn]] void bad(const std::string& message) {
  throw py::value_error(message);
}

// The object's repr for an error message, so that the text '1' and the number 1 read differently.
// Anything over 60 bytes is cut there and marked with "...".
std::string shown(const py::handle& object) {
  std::string text = py::repr(object);
  return text.size() > 60 ? text.substr(0, 60) + "..." : text;
}

// A number for error messages, at the stream's default six significant digits: 0.12345678 reads as
// 0.123457. Text that must read back exactly goes through Python's str instead, as in
// knob_text_from_python.
std::string number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// Python's bool is a subclass of int, so it has to be ruled out before the int test. The
// `__float__` test lets in number types that are neither int nor float, such as NumPy's scalars; a
// str has no such method.
bool is_real_number(const py::handle& object) {
  return !py::isinstance<py::bool_>(object) &&
         (py::isinstance<py::int_>(object) || py::isinstance<py::float_>(object) ||
          py::hasattr(object, "__float__"));
}

std::string knob_of(const KnobValue& value) {
  return "knob " + value.knob;
}

}  // namespace

// ---- errors ----------------------------------------------------------------

void register_errors(py::module_& module) {
  // Run with the module's dict as its globals, the definitions become module attributes directly,
  // which is what lets the lookups below find them.
  py::exec(kDefinitions, module.attr("__dict__"));
  // These are borrowed pointers: no reference is taken here, and the module's attributes are what
  // keep the classes alive.
  error_class = module.attr("Error").ptr();
  script_error_class = module.attr("ScriptError").ptr();
  render_error_class = module.attr("RenderError").ptr();
  // The lambda captures nothing, as pybind11 takes a plain function pointer here; it reaches the
  // classes through the static pointers above. An exception that matches no handler leaves the
  // lambda, and pybind11 then offers it to its other translators.
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const Zy::Host::ScriptError& e) {
      const Zy::Host::ScriptPlace& place = e.place();
      // An empty file name, or a line of 0 or less, means the place is not known and becomes None,
      // as the class's docstring promises.
      py::object file = place.file.empty() ? py::none() : py::object(py::str(place.file));
      py::object line = place.line > 0 ? py::object(py::int_(place.line)) : py::none();
      py::object error =
          py::reinterpret_borrow<py::object>(script_error_class)(e.what(), file, line);
      // The error is an instance made by calling the class, so that its `__init__` sets `file` and
      // `line`; PyErr_SetString, used for the others, could carry the message alone.
      PyErr_SetObject(script_error_class, error.ptr());
    } catch (const morvane::CurveEditError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const Zy::Host::FileWriteError& e) {
      PyErr_SetString(PyExc_OSError, e.what());
    } catch (const RenderFailure& e) {
      PyErr_SetString(render_error_class, e.what());
    } catch (const Zy::Image::Error& e) {
      PyErr_SetString(error_class, e.what());
    }
  });
}

// ---- arguments -------------------------------------------------------------

double checked_frame(double frame) {
  if (!std::isfinite(frame)) bad("The frame must be a finite number, not " + number(frame) + ".");
  return frame;
}

size_t checked_max_pairs(long long max_pairs) {
  // Checked while still signed, so -1 is reported as -1 and never wraps into a huge size_t; after
  // the check the cast cannot change the value.
  if (max_pairs < 1 || max_pairs > static_cast<long long>(morvane::kMostSuggestedPairs))
    bad("max_pairs must be a whole number from 1 to " +
        std::to_string(morvane::kMostSuggestedPairs) + ", not " + std::to_string(max_pairs) + ".");
  return static_cast<size_t>(max_pairs);
}

int checked_threads(int threads) {
  // 0 is valid and is returned unchanged, so turning it into a number of cores is left to the
  // caller.
  if (threads < 0 || threads > morvane::kMaxThreads)
    bad("threads must be from 0 (every core) to " + std::to_string(morvane::kMaxThreads) +
        ", not " + std::to_string(threads) + ".");
  return threads;
}

double checked_proxy(double proxy) {
  // Written as a negated test so that NaN, for which both comparisons are false, is refused along
  // with 0, negatives and values above 1.
  if (!(proxy > 0 && proxy <= 1))
    bad("proxy must be above 0 and at most 1, not " + number(proxy) + ".");
  return proxy;
}

// None gives no range. Otherwise 5 gives 5 to 5, (1, 10) and range(1, 11) both give 1 to 10, and a
// str goes to the program's own range parser. Both ends of the result are inclusive.
std::optional<morvane::FrameRange> frame_range_from_python(const py::handle& frames) {
  if (frames.is_none()) return std::nullopt;
  // Reads one end of the range. Its message quotes the whole `frames` argument rather than the
  // item, so the caller sees what was passed. The value is read as long long first, so that one
  // outside int is refused instead of narrowed.
  auto whole = [&](const py::handle& item) {
    if (py::isinstance<py::bool_>(item) || !py::isinstance<py::int_>(item))
      bad("frames takes whole frames: a frame, a (first, last) pair, a range or \"A-B\", not " +
          shown(frames) + ".");
    const long long frame = item.cast<long long>();
    if (frame < std::numeric_limits<int>::min() || frame > std::numeric_limits<int>::max())
      bad("The frame " + std::to_string(frame) + " is beyond the frames a script can hold.");
    return static_cast<int>(frame);
  };
  morvane::FrameRange range;
  if (py::isinstance<py::str>(frames)) {
    try {
      // The parser's complaint about the text is passed on as a ValueError with the same words.
      return morvane::parse_frame_range(frames.cast<std::string>());
    } catch (const std::invalid_argument& e) {
      bad(e.what());
    }
  } else if (py::isinstance(frames, py::module_::import("builtins").attr("range"))) {
    const py::object step = frames.attr("step");
    // The length test comes before the last element is read below: index -1 of an empty range
    // would raise an IndexError about the range instead of this message.
    if (step.cast<long long>() != 1 || py::len(frames) == 0)
      bad("frames takes a range of step 1 holding a frame or more, not " + shown(frames) + ".");
    range.first = whole(frames.attr("start"));
    // Python's stop is exclusive, so the last frame is taken from the range's last element: 10 for
    // range(1, 11).
    range.last = whole(frames[py::int_(-1)]);
  } else if (py::isinstance<py::tuple>(frames) || py::isinstance<py::list>(frames)) {
    const py::sequence pair = py::reinterpret_borrow<py::sequence>(frames);
    if (pair.size() != 2) bad("frames takes a (first, last) pair, not " + shown(frames) + ".");
    range.first = whole(pair[0]);
    range.last = whole(pair[1]);
  } else {
    range.first = range.last = whole(frames);
  }
  // Equal ends are a range of one frame; only a reversed pair such as (10, 1) is refused.
  if (range.first > range.last)
    bad("The first frame " + std::to_string(range.first) + " comes after the last frame " +
        std::to_string(range.last) + ".");
  return range;
}

// ---- arrays ----------------------------------------------------------------

py::array image_array(Zy::Image::ImagePlane&& plane) {
  // The pixels are not copied: the plane moves to the heap, and the capsule, as the array's base
  // object, deletes it once the last array that views it is gone.
  auto* owned = new Zy::Image::ImagePlane(std::move(plane));
  py::capsule owner(owned, [](void* p) { delete static_cast<Zy::Image::ImagePlane*>(p); });
  const Zy::Image::Box& box = owned->box();
  const py::ssize_t width = box.w(), height = box.h(), channels = owned->channel_count();
  const py::ssize_t f = sizeof(float);
  // A box without pixels has no top row to point at, so a new array with a zero dimension is
  // returned, negative sizes counting as 0. The capsule then has no other holder and frees the
  // plane on return.
  if (width <= 0 || height <= 0)
    return py::array_t<float>(
        {std::max<py::ssize_t>(height, 0), std::max<py::ssize_t>(width, 0), channels});
  // The plane's rows run from the bottom up, while row 0 of the array is the image's top. The view
  // therefore starts at row t - 1 and steps backwards: for width 4 and 3 channels the strides are
  // -48, 12 and 4 bytes. This relies on interleaved channels and rows without padding.
  float* top_row = owned->writable_pixel(box.x(), box.t() - 1);
  return py::array_t<float>({height, width, channels}, {-width * channels * f, channels * f, f},
                            top_row, owner);
}

// Takes anything NumPy can make an array of and returns it as contiguous doubles of shape (n,
// columns), all finite. `what` opens each message, so it has to read as the subject of a sentence.
py::array_t<double> point_array(const py::handle& points, py::ssize_t columns, const char* what) {
  const py::array given = py::module_::import("numpy").attr("asarray")(points);
  // The type is tested before the conversion to double, since forcecast would otherwise turn
  // booleans or complex numbers into doubles without complaint. Only floats and signed or unsigned
  // integers pass.
  const char kind = given.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u')
    bad(std::string(what) + " must hold real numbers, not an array of dtype " +
        std::string(py::str(given.dtype())) + ".");
  if (given.ndim() != 2 || given.shape(1) != columns) {
    std::string shape;
    for (py::ssize_t d = 0; d < given.ndim(); ++d)
      shape += (d ? ", " : "") + std::to_string(given.shape(d));
    // A one-dimensional shape is written as Python writes it, with a trailing comma: (6,).
    bad(std::string(what) + " must be an array of shape (n, " + std::to_string(columns) +
        "), not (" + shape + (given.ndim() == 1 ? ",)" : ")") + ".");
  }
  // The c_style flag makes the flat walk below valid for input that was a transposed or strided
  // view. Row and column come back from the flat index: with 6 columns, k = 13 is row 2, column 1.
  auto array = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(given);
  const double* values = array.data();
  const py::ssize_t count = array.size();
  for (py::ssize_t k = 0; k < count; ++k)
    if (!std::isfinite(values[k]))
      bad(std::string(what) + " must be finite; row " + std::to_string(k / columns) + ", column " +
          std::to_string(k % columns) + " is " + number(values[k]) + ".");
  return array;
}

// ---- curves ----------------------------------------------------------------

py::list curves_to_python(const StrokeSet& set) {
  // The class is looked up in the imported module, so register_errors must have run before any
  // curve is converted.
  const py::object curve_class = py::module_::import("morvane").attr("Curve");
  py::list curves;
  for (const Zarn::Morvane::Stroke& stroke : set.curves) {
    const py::ssize_t n = static_cast<py::ssize_t>(stroke.points.size());
    // Each curve gets a new array that shares no memory with the stroke, so editing it in Python
    // leaves the set as it was.
    py::array_t<double> points({n, py::ssize_t{6}});
    auto out = points.mutable_unchecked<2>();
    for (py::ssize_t j = 0; j < n; ++j) {
      const ControlPoint& p = stroke.points[static_cast<size_t>(j)];
      // This order is the column order documented on Curve, and curves_from_python reads it back
      // the same way; change them together. Of the stroke's flags, only closedness reaches Python.
      const float fields[6] = {p.x, p.y, p.in_dx, p.in_dy, p.out_dx, p.out_dy};
      for (py::ssize_t c = 0; c < 6; ++c) out(j, c) = fields[c];
    }
    curves.append(curve_class(py::bool_(stroke.closed()), points));
  }
  return curves;
}

StrokeSet curves_from_python(const py::handle& curves, const std::string& knob) {
  // A str is itself a sequence, so it is refused by name here and again for each item; otherwise a
  // two-letter text would pass the length test for a pair.
  if (py::isinstance<py::str>(curves) || !py::isinstance<py::sequence>(curves))
    bad("The curves for " + knob + " must be a list of (closed, points) pairs, not " +
        shown(curves) + ".");
  StrokeSet set;
  const py::sequence list = py::reinterpret_borrow<py::sequence>(curves);
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string curve = "Curve " + std::to_string(i) + " for " + knob;
    const py::object item = list[i];
    if (py::isinstance<py::str>(item) || !py::isinstance<py::sequence>(item) || py::len(item) != 2)
      bad(curve + " must be a (closed, points) pair, not " + shown(item) + ".");
    const py::object closed = item[py::int_(0)];
    // NumPy's bool is not a Python bool, so it is accepted separately. Numbers are refused, which
    // catches a pair given in the wrong order.
    if (!py::isinstance<py::bool_>(closed) &&
        !py::isinstance(closed, py::module_::import("numpy").attr("bool_")))
      bad(curve + " must say whether it is closed with True or False, not " + shown(closed) + ".");
    const py::array given = py::module_::import("numpy").attr("asarray")(item[py::int_(1)]);
    // Two columns are taken as bare positions. The tangents then keep the zeros that `fields`
    // starts with: the row (3, 4) becomes a point at 3, 4 with all four offsets 0.
    const bool positions_only = given.ndim() == 2 && given.shape(1) == 2;
    // An empty list arrives from NumPy with shape (0,), which point_array would refuse for its
    // single dimension; it stands for a curve without points.
    py::array_t<double> points =
        given.size() == 0 && given.ndim() < 2
            ? py::array_t<double>(std::vector<py::ssize_t>{0, 6})
            : point_array(given, positions_only ? 2 : 6,
                          (curve + "'s points (x, y, in_dx, in_dy, out_dx, out_dy each)").c_str());
    Zarn::Morvane::Stroke& stroke = set.curves.emplace_back();
    stroke.flags = closed.cast<bool>() ? Zarn::Morvane::kStrokeClosed : 0;
    const auto in = points.unchecked<2>();
    for (py::ssize_t j = 0; j < in.shape(0); ++j) {
      float fields[6] = {};
      for (py::ssize_t c = 0; c < in.shape(1); ++c) {
        fields[c] = static_cast<float>(in(j, c));
        // Tested again after narrowing: 1e39 is a finite double and passes point_array, but is
        // beyond what a float can hold.
        if (!std::isfinite(fields[c]))
          bad(curve + ": " + number(in(j, c)) + " at row " + std::to_string(j) +
              " is beyond the range of the curves' floats.");
      }
      // The last member, which has no column in Python, is set to 0 for every point.
      stroke.points.push_back(
          {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], 0});
    }
  }
  return set;
}

// ---- knob values -----------------------------------------------------------

std::vector<std::string> value_knobs(Zy::Host::Node& node) {
  // The names of the knobs that can be read, in the node's order. A knob that is not a HostKnob is
  // listed as well, since read_knob can still give its curves or script text; a HostKnob that
  // holds no value is left out.
  std::vector<std::string> names;
  for (const Zy::Image::Knob* knob : node.knobs()) {
    const auto* host = dynamic_cast<const Zy::Host::HostKnob*>(knob);
    if (!host || host->holds_value()) names.push_back(knob->name());
  }
  return names;
}

KnobValue read_knob(Zy::Host::Node& node, const std::string& name, std::optional<double> frame,
                    bool kind_only) {
  // The knob's C++ type is tried from the most specific case down: curves, knobs foreign to the
  // host, text, then numbers. With `kind_only`, curves and numbers are not read, so an animated
  // knob needs no frame, but `numbers` stays empty and the result must not go to
  // knob_value_to_python.
  const std::string of_node = " of node " + node.name() + " (class " + node.class_name() + ")";
  Zy::Image::Knob* knob = node.knob(name);
  if (!knob) {
    std::string names;
    for (const std::string& known : value_knobs(node)) names += (names.empty() ? "" : ", ") + known;
    bad("The node " + node.name() + " (class " + node.class_name() + ") has no knob named '" +
        name + "'; its knobs are " + names + ".");
  }
  KnobValue value;
  value.knob = name;
  value.knob_class = knob->class_name();
  if (morvane::is_curve_knob(*knob)) {
    value.kind = KnobValue::Kind::Curves;
    if (kind_only) return value;
    value.curves = Zarn::Morvane::curves_at(morvane::curve_knob_value(node, name), frame);
    return value;
  }
  const auto* host = dynamic_cast<const Zy::Host::HostKnob*>(knob);
  // A knob that is neither a curve knob nor the host's own has no value that can be read by type,
  // so the text it writes for a script stands for it.
  if (!host) {
    value.kind = KnobValue::Kind::Other;
    std::ostringstream text;
    knob->write_script(text, nullptr, false);
    value.text = text.str();
    return value;
  }
  if (!host->holds_value()) bad("The knob " + name + of_node + " holds no value.");
  if (const auto* text = dynamic_cast<const Zy::Host::StringKnob*>(host)) {
    value.kind = KnobValue::Kind::Text;
    value.text = text->value();
    return value;
  }
  const auto* numbers = dynamic_cast<const Zy::Host::NumberKnob*>(host);
  if (!numbers) bad("The knob " + name + of_node + " holds a value of no kind known here.");
  switch (host->kind()) {
    case Zy::Image::Int_Knob:
      value.kind = KnobValue::Kind::Integer;
      break;
    case Zy::Image::Bool_Knob:
      value.kind = KnobValue::Kind::Check;
      break;
    case Zy::Image::Enumeration_Knob:
      value.kind = KnobValue::Kind::Choice;
      // Only a choice carries labels; the conversions need them to turn an index into a label and
      // back.
      value.items = numbers->item_labels();
      break;
    case Zy::Image::Double2_Knob:
      value.kind = KnobValue::Kind::Pair;
      break;
    default:
      value.kind = KnobValue::Kind::Number;
      break;
  }
  if (kind_only) return value;
  // The components of a knob can have keys at different frames. The set merges and sorts them:
  // keys at 1 and 10 on one and at 5 and 10 on the other are reported as 1, 5, 10.
  std::set<double> frames;
  for (size_t i = 0; i < numbers->count(); ++i)
    for (const Zy::Host::ValueKey& key : numbers->value(i).keys()) frames.insert(key.frame);
  std::string keys;
  for (double key : frames) keys += (keys.empty() ? "" : ", ") + number(key);
  value.animated = !frames.empty();
  if (value.animated && !frame)
    bad("The knob " + name + of_node + " is animated (keys at frames " + keys +
        "): read it at a frame with node.value('" + name + "', frame).");
  // The fallback frame 0 is reached only when there are no keys, as an animated knob without a
  // frame was refused just above.
  for (size_t i = 0; i < numbers->count(); ++i)
    value.numbers.push_back(numbers->stored_at(i, frame.value_or(0.0)));
  return value;
}

py::object knob_value_to_python(const KnobValue& value) {
  // Expects a value whose numbers were read: two for a pair, one for the other numeric kinds. A
  // choice's number must also be a valid index into `items`, since nothing is checked here.
  switch (value.kind) {
    case KnobValue::Kind::Integer:
      return py::int_(static_cast<long long>(value.numbers[0]));
    case KnobValue::Kind::Number:
      return py::float_(value.numbers[0]);
    case KnobValue::Kind::Check:
      return py::bool_(value.numbers[0] != 0);
    case KnobValue::Kind::Choice:
      return py::str(value.items[static_cast<size_t>(value.numbers[0])]);
    case KnobValue::Kind::Pair:
      return py::make_tuple(value.numbers[0], value.numbers[1]);
    case KnobValue::Kind::Curves:
      return curves_to_python(value.curves);
    case KnobValue::Kind::Text:
    case KnobValue::Kind::Other:
      break;
  }
  return py::str(value.text);
}

std::string knob_text_from_python(const KnobValue& value, const py::handle& object) {
  // Makes the text to set the knob with, from the knob's kind, labels and class alone; its current
  // numbers are not used, so a value read with `kind_only` is enough.
  const std::string takes = "The " + knob_of(value) + " takes ";
  auto real = [&](const py::handle& item, const char* what) {
    if (!is_real_number(item)) bad(takes + what + ", not " + shown(object) + ".");
    // Python's str of a float is the shortest text that reads back as the same double, so 0.1
    // gives "0.1" and nothing is rounded. An int goes through float too: 3 gives "3.0".
    return py::str(py::float_(py::reinterpret_borrow<py::object>(item))).cast<std::string>();
  };
  switch (value.kind) {
    case KnobValue::Kind::Integer: {
      // A float without a fraction is accepted: 3.0 becomes "3", while 2.5, infinities and NaN are
      // refused. True and False are refused even though Python counts them as ints.
      if (py::isinstance<py::bool_>(object) ||
          !(py::isinstance<py::int_>(object) ||
            (py::isinstance<py::float_>(object) && object.attr("is_integer")().cast<bool>())))
        bad(takes + "a whole number, not " + shown(object) + ".");
      return py::str(py::int_(py::reinterpret_borrow<py::object>(object))).cast<std::string>();
    }
    case KnobValue::Kind::Number:
      return real(object, "a number");
    case KnobValue::Kind::Check:
      if (py::isinstance<py::bool_>(object)) return object.cast<bool>() ? "1" : "0";
      if (py::isinstance<py::int_>(object) &&
          (object.cast<long long>() == 0 || object.cast<long long>() == 1))
        return object.cast<long long>() ? "1" : "0";
      bad(takes + "True or False, not " + shown(object) + ".");
    case KnobValue::Kind::Choice: {
      // A label or an index is passed on as text without being compared with `items`, unlike in
      // key_values_from_python, where a label has to be found.
      if (py::isinstance<py::str>(object)) return object.cast<std::string>();
      if (py::isinstance<py::int_>(object) && !py::isinstance<py::bool_>(object))
        return std::to_string(object.cast<long long>());
      std::string items;
      for (const std::string& item : value.items) items += (items.empty() ? "" : ", ") + item;
      bad(takes + "one of " + items + " (or its index), not " + shown(object) + ".");
    }
    case KnobValue::Kind::Pair: {
      // A single number stays a single number in the text, "2.0", while a pair gives two separated
      // by a space, "1.0 2.0".
      if (is_real_number(object)) return real(object, "a number or a pair of numbers");
      if (py::isinstance<py::str>(object) || !py::isinstance<py::sequence>(object) ||
          py::len(object) != 2)
        bad(takes + "a number or a pair of numbers, not " + shown(object) + ".");
      return real(object[py::int_(0)], "a number or a pair of numbers") + " " +
             real(object[py::int_(1)], "a number or a pair of numbers");
    }
    case KnobValue::Kind::Text: {
      if (!py::isinstance<py::str>(object)) bad(takes + "a str, not " + shown(object) + ".");
      const std::string text = object.cast<std::string>();
      std::ostringstream saved;
      try {
        // A trial write whose output is thrown away: only its exception matters, and the text is
        // returned as it was given, without script quoting.
        Zy::Host::write_value(saved, text);  // what a script could not save, it cannot hold
      } catch (const Zy::Host::ScriptError& e) {
        bad(e.what());
      }
      return text;
    }
    case KnobValue::Kind::Curves:
    case KnobValue::Kind::Other:
      break;
  }
  bad("The " + knob_of(value) + " (class " + value.knob_class +
      ") takes its own script text: set it with node.set_text('" + value.knob + "', text).");
}

// Returns only for the kinds stored as numbers. Curves get a message of their own, because they do
// have keys, but ones that are set through other methods.
void check_keyed(const KnobValue& value) {
  switch (value.kind) {
    case KnobValue::Kind::Integer:
    case KnobValue::Kind::Number:
    case KnobValue::Kind::Check:
    case KnobValue::Kind::Choice:
    case KnobValue::Kind::Pair:
      return;
    case KnobValue::Kind::Curves:
      bad("The " + knob_of(value) +
          " holds curves, whose keys are keyshapes: see "
          "node.keyshapes('" +
          value.knob + "'), node.set_curves('" + value.knob +
          "', curves, frame) and node.set_keyshape.");
    case KnobValue::Kind::Text:
    case KnobValue::Kind::Other:
      break;
  }
  bad("The " + knob_of(value) + " holds no numbers, so it has no keys.");
}

// Returns one double for each component of the knob, two for a pair, ready to be stored in a key.
// Unlike the text route, a check takes only a real bool here, not 0 or 1.
std::vector<double> key_values_from_python(const KnobValue& value, const py::handle& object) {
  check_keyed(value);
  const std::string takes = "A key of " + knob_of(value) + " takes ";
  auto real = [&](const py::handle& item) {
    if (!is_real_number(item)) bad(takes + "numbers, not " + shown(object) + ".");
    return py::float_(py::reinterpret_borrow<py::object>(item)).cast<double>();
  };
  switch (value.kind) {
    case KnobValue::Kind::Integer:
    case KnobValue::Kind::Number:
      return {real(object)};
    case KnobValue::Kind::Check:
      if (!py::isinstance<py::bool_>(object))
        bad(takes + "True or False, not " + shown(object) + ".");
      return {object.cast<bool>() ? 1.0 : 0.0};
    case KnobValue::Kind::Choice:
      if (py::isinstance<py::str>(object)) {
        const std::string label = object.cast<std::string>();
        // A key stores the label's index, so the second item gives 1.0 and the first match wins. A
        // label not in the list leaves the loop and reaches the refusal below, whereas an integer
        // is returned without a look at the list.
        for (size_t i = 0; i < value.items.size(); ++i)
          if (value.items[i] == label) return {static_cast<double>(i)};
      } else if (py::isinstance<py::int_>(object) && !py::isinstance<py::bool_>(object)) {
        return {object.cast<double>()};
      }
      bad(takes + "one of its items or an item's index, not " + shown(object) + ".");
    case KnobValue::Kind::Pair:
      // One number sets both components: 2 gives {2.0, 2.0}.
      if (is_real_number(object)) return {real(object), real(object)};
      if (py::isinstance<py::str>(object) || !py::isinstance<py::sequence>(object) ||
          py::len(object) != 2)
        bad(takes + "a number or a pair of numbers, not " + shown(object) + ".");
      return {real(object[py::int_(0)]), real(object[py::int_(1)])};
    default:
      return {};  // check_keyed refused it
  }
}

py::object key_value_to_python(const KnobValue& value, double number) {
  // A key belongs to one component, so the copy holds one number, and a pair is turned into a
  // plain number because the pair conversion would read a second one. Copying the rest keeps
  // `items`, which a choice needs to give its label.
  KnobValue one = value;
  one.kind = value.kind == KnobValue::Kind::Pair ? KnobValue::Kind::Number : value.kind;
  one.numbers = {number};
  return knob_value_to_python(one);
}

// ---- callbacks and interruptions -------------------------------------------

thread_local const void* PythonCallback::running_ = nullptr;

// Raises the Python exception kept from a failed callback. It is moved out and cleared before the
// throw, so that one failure is raised once and a later call does nothing.
void PythonCallback::rethrow_if_failed() {
  if (!failure_) return;
  py::error_already_set failure = std::move(*failure_);
  failure_.reset();
  throw failure;
}

struct Interruptible::Guard {
  morvane::InterruptGuard guard;
};

// Python runs its signal handlers only on its main thread, so only an object made there takes the
// signals over. On any other thread `guard_` stays empty. The constructor calls into Python, so it
// needs the GIL.
Interruptible::Interruptible() {
  const py::module_ threading = py::module_::import("threading");
  if (threading.attr("current_thread")().is(threading.attr("main_thread")()))
    guard_ = std::make_unique<Guard>();
}

// Defaulted here, where Guard is a complete type, as deleting the guard requires.
Interruptible::~Interruptible() = default;

// Stops the work by throwing once a signal has come; noted() only reports it. Without a guard,
// this does nothing and noted() is false, even if another thread's guard has caught a signal.
void Interruptible::checkpoint() const {
  if (guard_) morvane::throw_if_interrupted();
}

bool Interruptible::noted() const {
  return guard_ && morvane::interrupt_signal() != 0;
}

// Turns a caught signal into a Python exception and never returns normally. Call it with the GIL
// held, as it runs Python's handlers.
void Interruptible::raise_for(const morvane::Interrupted& stop) {
  if (!guard_)
    throw RenderFailure("The render was stopped by " + stop.signal_name() +
                        ", which stopped a render on Python's main thread.");
  guard_.reset();  // the handlers are Python's again
  // The signal is sent again so that Python's own handler sees it, which is why the guard has to
  // go first. PyErr_CheckSignals then runs the handler: for SIGINT, Python's default one raises
  // KeyboardInterrupt, and that is thrown on. A handler that returns without raising leads to the
  // RenderFailure below, since the render has stopped either way.
  std::raise(stop.signal());
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  throw RenderFailure("The render was stopped by " + stop.signal_name() +
                      ", which this program's handlers then ignored.");
}

}  // namespace morvane_python
