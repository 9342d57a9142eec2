// SPDX-License-Identifier: Apache-2.0
// morvane.Node: one node of a script, its knobs, curves, renders and mapping.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <sstream>

#include "Zy/Host/HostKnobs.h"
#include "bound_script.h"
#include "conversions.h"
#include "curve_knob_edits.h"
#include "frame_render.h"
#include "point_mapping.h"

namespace morvane_python {

namespace {

using Zy::Host::Graph;
using Zy::Host::Node;

// Names the knob an edit is about: node Morvane1 and knob blend give "Morvane1.blend". The edits
// by value, by text and by key all pass it to the graph.
Zy::Host::ScriptPlace place(const Node& node, const std::string& knob) {
  return {node.name() + "." + knob, 0};
}

// A knob edit the knob refuses is a bad argument of the call that made it.
template <class Edit>
void editing(Edit&& edit) {
  // Wraps only the edit itself, inside BoundNode::run. Without it a ScriptError would reach Python
  // as morvane.ScriptError through the registered translation; other exception types pass through
  // as they are.
  try {
    edit();
  } catch (const Zy::Host::ScriptError& e) {
    throw py::value_error(e.what());
  }
}

// Lets callers check an optional frame before they enter the graph. checked_frame is called only
// for its throw; no frame passes through as none, which read_knob and the curve functions take as
// "as it stands".
std::optional<double> optional_frame(const std::optional<double>& frame) {
  if (frame) checked_frame(*frame);
  return frame;
}

// First step of the edits that need to know the knob's type before converting a Python object.
// Only the kind, name, class and items are filled in, so the result must not be used as a value.
// An unknown knob throws ValueError here.
KnobValue kind_of(const BoundNode& bound, const std::string& knob) {
  return bound.run([&](Graph&, Node& node) { return read_knob(node, knob, std::nullopt, true); });
}

// Works in two steps: read_knob copies the value into a KnobValue inside run, and the Python
// object is built from that copy after run has returned. No Python object is created while the
// graph is in use.
py::object value(const BoundNode& bound, const std::string& knob,
                 const std::optional<double>& frame) {
  const std::optional<double> at = optional_frame(frame);
  return knob_value_to_python(
      bound.run([&](Graph&, Node& node) { return read_knob(node, knob, at); }));
}

// The one path for curve edits, whether from node[knob] = curves, one named knob or a dict. All
// edits go to the library in a single call, so knobs that must agree, such as srcgrid and dstgrid,
// are judged together and not one after the other.
void set_curves(const BoundNode& bound, std::vector<morvane::CurveEdit> edits,
                const std::optional<double>& frame) {
  const std::optional<double> at = optional_frame(frame);
  bound.run([&](Graph& graph, Node& node) {
    editing([&] { morvane::set_curves(graph, node, edits, at); });
  });
}

// Asks for the knob's kind, converts the object while Python may still be used, then edits the
// graph in a second run. For node['blend'] = 0.5 the number becomes script text, and set_knob
// takes it as it would take a script's.
void set_value(const BoundNode& bound, const std::string& knob, const py::object& object) {
  const KnobValue kind = kind_of(bound, knob);
  // Curves skip the script text and go as a curve set with no frame, so they stand for every
  // frame.
  if (kind.kind == KnobValue::Kind::Curves) {
    set_curves(bound, {{knob, curves_from_python(object, knob)}}, std::nullopt);
    return;
  }
  const std::string text = knob_text_from_python(kind, object);
  bound.run([&](Graph& graph, Node& node) {
    editing([&] { graph.set_knob(node, {knob, text, false, place(node, knob)}); });
  });
}

// Copies the keys out inside run, one vector per value of the knob, and builds the Python lists
// afterwards. The kind read first serves twice: to refuse knobs that cannot have keys, and to show
// each key's number as the knob's own type, such as a bool or an item's label.
py::object keys(const BoundNode& bound, const std::string& knob) {
  const KnobValue kind = kind_of(bound, knob);
  check_keyed(kind);
  const std::vector<std::vector<Zy::Host::ValueKey>> values = bound.run([&](Graph&, Node& node) {
    // Relies on check_keyed having passed: a cast to a reference throws std::bad_cast for a knob
    // of another class.
    const auto& numbers = dynamic_cast<const Zy::Host::NumberKnob&>(*node.knob(knob));
    std::vector<std::vector<Zy::Host::ValueKey>> all;
    for (size_t i = 0; i < numbers.count(); ++i) all.push_back(numbers.value(i).keys());
    return all;
  });
  std::vector<py::list> lists;
  for (const auto& value_keys : values) {
    py::list list;
    for (const Zy::Host::ValueKey& key : value_keys)
      list.append(py::make_tuple(key.frame, key_value_to_python(kind, key.value)));
    lists.push_back(list);
  }
  // A knob of one value gives its list directly; a knob of two gives a tuple of two lists, even if
  // only one of them has keys. Neither value's keys are merged with the other's, so their frames
  // may differ.
  if (lists.size() == 1) return lists[0];
  return py::tuple(py::cast(lists));
}

// Arguments are checked before signals are watched or the graph is entered, so a bad one costs no
// render and raises ValueError, not RenderError.
py::array render(const BoundNode& bound, double frame, double proxy, int threads) {
  morvane::FrameOptions options;
  checked_frame(frame);
  options.proxy = checked_proxy(proxy);
  options.threads = checked_threads(threads);
  // Declared outside the try block because the row callback holds a reference to it and the
  // handler below uses it after the render has been unwound.
  Interruptible interruptible;
  // Called as rows progress; once a signal is noted, checkpoint stops the render by throwing
  // morvane::Interrupted through it.
  options.rows = [&interruptible](int, int) { interruptible.checkpoint(); };
  try {
    // The plane returned by run is a temporary, so image_array can take over its pixels without a
    // copy. It builds a Python array and therefore stands outside the lambda.
    return image_array(bound.run([&](Graph& graph, Node& node) {
      // rendering turns failures into RenderFailure but rethrows Interrupted untouched, which is
      // what lets the handler below see it.
      return rendering([&] { return morvane::render_frame(graph, node, frame, options); });
    }));
  } catch (const morvane::Interrupted& e) {
    // Needs the GIL, so it is called here, after run has been left, and not inside the lambda. It
    // never returns, so no array is needed on this path.
    interruptible.raise_for(e);
  }
}

// All Python work, checking the points and allocating the result, is done before run; the mapping
// itself sees only raw pointers and a count. The result has one row per input point, in the same
// order.
py::array_t<double> map_points(const BoundNode& bound, const py::object& points, double frame,
                               const std::string& warp, int threads) {
  checked_frame(frame);
  checked_threads(threads);
  // Being C-contiguous with two columns, point i lies at in[2*i] and in[2*i+1]: for i = 3, x is
  // in[6] and y is in[7]. The named array also keeps that memory alive while the mapping reads it.
  const py::array_t<double> xy = point_array(points, 2, "The points");
  const size_t count = static_cast<size_t>(xy.shape(0));
  py::array_t<double> mapped({xy.shape(0), py::ssize_t{2}});
  const double* in = xy.data();
  double* out = mapped.mutable_data();
  bound.run([&](Graph& graph, Node& node) {
    rendering([&] {
      // A node without that mapping is a bad argument; a node that fails is a render's fault.
      try {
        // Sits in a try block inside rendering so that MappingError is caught first. The
        // value_error made from it then passes through rendering unchanged, because rendering
        // rethrows pybind11's builtin exceptions; any other failure of the node becomes
        // RenderError.
        morvane::map_points(graph, node, frame, warp, in, out, count, threads);
      } catch (const morvane::MappingError& e) {
        throw py::value_error(e.what());
      }
    });
  });
  return mapped;
}

}  // namespace

void bind_node(py::module_& module) {
  py::class_<BoundNode>(module, "Node",
                        "A node of a Script. Knobs are read and set by name (node['blend'] = "
                        "0.5) as a script's text sets them; curve knobs hold lists of Curve.")
      .def_property_readonly(
          "name", [](const BoundNode& bound) { return bound.node->name(); },
          "The node's name in its script.")
      .def_property_readonly(
          "class_name", [](const BoundNode& bound) { return bound.node->class_name(); },
          "The node's class: Read, Write, Morvane, ...")
      .def_property_readonly(
          "knobs",
          [](const BoundNode& bound) {
            return bound.run([](Graph&, Node& node) { return value_knobs(node); });
          },
          "The names of the knobs that hold a value, in the panel's order.")
      .def(
          "__getitem__",
          [](const BoundNode& bound, const std::string& knob) {
            // With no frame, an animated number raises ValueError here; value() with a frame reads
            // it.
            return value(bound, knob, std::nullopt);
          },
          "node[knob]: the knob's value as it stands (see value()).")
      .def("__setitem__", &set_value,
           "node[knob] = value: sets the knob as a script's text of that value would (a number, "
           "True or False, an item's label or index, a pair, a str, or a curve knob's curves "
           "for every frame); ValueError when the knob cannot take it.")
      .def("value", &value, py::arg("knob"), py::arg("frame") = py::none(),
           "The knob's value at `frame` as the node stores it for a render (an int, float, "
           "bool, item label, pair of floats, str, or list of Curve); without a frame, the "
           "value as it stands, which an animated number has not (ValueError).")
      .def(
          "knob_text",
          [](const BoundNode& bound, const std::string& knob) {
            const KnobValue kind = kind_of(bound, knob);  // ValueError for a knob it lacks
            return bound.run([&](Graph&, Node& node) {
              std::ostringstream text;
              // Written into a C++ string inside run; the Python str is made from it on return.
              node.knob(kind.knob)->write_script(text, nullptr, false);
              return text.str();
            });
          },
          py::arg("knob"), "The knob's value as a saved script holds it, without braces.")
      .def(
          "set_text",
          [](const BoundNode& bound, const std::string& knob, const std::string& text) {
            bound.run([&](Graph& graph, Node& node) {
              editing([&] { morvane::set_knob_text(graph, node, knob, text, place(node, knob)); });
            });
          },
          py::arg("knob"), py::arg("text"),
          "Sets the knob from script text, as `morvane render --set NODE.KNOB=TEXT` does (one "
          "brace group gives its inner text). ValueError when the knob refuses it.")
      .def("keys", &keys, py::arg("knob"),
           "The keys of an animated number: a list of (frame, value), or for a knob of two "
           "values a pair of such lists; empty when it is not animated.")
      .def(
          "set_key",
          [](const BoundNode& bound, const std::string& knob, double frame,
             const py::object& object) {
            checked_frame(frame);
            // Converted before run, since it reads a Python object. There is one number per value
            // of the knob: for a knob of two values, 3 gives {3, 3} and (1, 2) gives {1, 2}.
            const std::vector<double> values = key_values_from_python(kind_of(bound, knob), object);
            bound.run([&](Graph& graph, Node& node) {
              editing([&] { graph.set_key(node, knob, frame, values, place(node, knob)); });
            });
          },
          py::arg("knob"), py::arg("frame"), py::arg("value"),
          "Sets a key of a number knob (linear between keys, held outside them); a constant "
          "becomes animated. For a knob of two values, a pair keys each and one number both.")
      .def(
          "curves",
          [](const BoundNode& bound, const std::string& knob, const std::optional<double>& frame) {
            const std::optional<double> at = optional_frame(frame);
            // curves_at yields a curve set inside run, and the list and its arrays are built from
            // that set afterwards.
            return curves_to_python(bound.run([&](Graph&, Node& node) {
              return Zarn::Morvane::curves_at(morvane::curve_knob_value(node, knob), at);
            }));
          },
          py::arg("knob"), py::arg("frame") = py::none(),
          "The curves of a curve knob at `frame` as a render stores them (its keyshapes "
          "blended there), or as the knob holds them now: a list of Curve(closed, points), "
          "points a float64 array (n, 6) of x, y, in_dx, in_dy, out_dx, out_dy.")
      .def(
          "set_curves",
          [](const BoundNode& bound, const std::string& knob, const py::object& curves,
             const std::optional<double>& frame) {
            set_curves(bound, {{knob, curves_from_python(curves, knob)}}, frame);
          },
          py::arg("knob"), py::arg("curves"), py::arg("frame") = py::none(),
          "Sets a curve knob's curves: a list of (closed, points), points (n, 6) as curves() "
          "gives them or (n, 2) without tangents, stored as 32-bit floats. Without a frame "
          "they hold at every frame (refused for a knob with keyshapes); at a frame they "
          "become the keyshape there, as a viewer edit at that frame with autokey, and must "
          "have the structure of the other keyshapes. Curve i of srcgrid pairs with curve i "
          "of dstgrid, so both hold as many curves: set them together with a dict.")
      .def(
          "set_curves",
          [](const BoundNode& bound, const py::dict& curves, const std::optional<double>& frame) {
            // This overload is reached when the first argument is a dict, which the str overload
            // before it does not accept. Every entry is converted before the graph is touched, so
            // a bad curve in the second knob leaves the first unedited.
            std::vector<morvane::CurveEdit> edits;
            for (const auto& [knob, set] : curves) {
              const std::string name = py::cast<std::string>(knob);
              edits.push_back({name, curves_from_python(set, name)});
            }
            set_curves(bound, edits, frame);
          },
          py::arg("curves"), py::arg("frame") = py::none(),
          "Sets several curve knobs at once, {'srcgrid': ..., 'dstgrid': ...}, checked as a "
          "whole.")
      .def(
          "keyshapes",
          [](const BoundNode& bound, const std::string& knob) {
            return bound.run(
                [&](Graph&, Node& node) { return morvane::keyshape_frames(node, knob); });
          },
          py::arg("knob"), "The frames of the curve knob's keyshapes, ascending.")
      .def(
          "set_keyshape",
          [](const BoundNode& bound, const std::string& knob, double frame) {
            // Checked outside the edit, so a bad frame is refused before the graph is entered.
            checked_frame(frame);
            bound.run([&](Graph& graph, Node& node) {
              editing([&] { morvane::set_keyshape(graph, node, knob, frame); });
            });
          },
          py::arg("knob"), py::arg("frame"),
          "Sets a keyshape at `frame` holding the curves at that frame, as the knob's key "
          "button does.")
      .def(
          "clear_keyshape",
          [](const BoundNode& bound, const std::string& knob, double frame) {
            bound.run([&](Graph& graph, Node& node) {
              editing([&] { morvane::clear_keyshape(graph, node, knob, frame); });
            });
          },
          py::arg("knob"), py::arg("frame"),
          "Removes the keyshape at exactly `frame` (ValueError when there is none).")
      .def("render", &render, py::arg("frame"), py::arg("proxy") = 1.0, py::arg("threads") = 0,
           "Renders the node's frame into memory as `morvane render` renders a frame: a "
           "float32 array (height, width, channels), top row first, whose memory is the "
           "render's own (no copy; its base is the capsule that owns it). RGBA for most "
           "nodes, a Write node's channels for a Write. The GIL is released while it "
           "renders. Raises RenderError.")
      .def("map_points", &map_points, py::arg("points"), py::arg("frame"), py::arg("warp") = "src",
           py::arg("threads") = 0,
           "For positions of the node's output (an array (n, 2) of x, y in full-size pixels "
           "from the bottom-left corner), the positions of input `warp` ('src' or 'dst') whose "
           "pixels its output mode shows there at `frame`, as its render maps them: a float64 "
           "array (n, 2). In parallel, without the GIL.")
      .def(
          "__eq__",
          [](const BoundNode& a, const py::object& b) {
            // The type test comes first because the cast would throw for another type; comparing
            // with, say, a str is simply False. Two Node objects are equal when they point at the
            // same node, even if they were obtained separately.
            return py::isinstance<BoundNode>(b) && a.node == b.cast<const BoundNode&>().node;
          },
          "Whether both stand for the same node of the same script.")
      .def("__hash__", [](const BoundNode& bound) { return std::hash<const void*>()(bound.node); })
      .def("__repr__", [](const BoundNode& bound) {
        return "<morvane.Node " + bound.node->name() + " (" + bound.node->class_name() + ")>";
      });
}

}  // namespace morvane_python
