// SPDX-License-Identifier: Apache-2.0
// morvane.WrittenImage: an image that Script.render put in place.
#include <pybind11/pybind11.h>

#include "bound_script.h"
#include "render_sequence.h"

namespace morvane_python {

namespace py = pybind11;

// Registers the type that render() returns in a list and also hands to the progress function;
// either conversion raises a TypeError if this has not run by then. No constructor is bound, so
// Python code cannot make one itself.
void bind_written_image(py::module_& module) {
  py::class_<morvane::WrittenImage>(module, "WrittenImage",
                                    "An image in place under its final name, as Script.render "
                                    "reports it.")
      .def_readonly("node", &morvane::WrittenImage::node, "The Write node's name.")
      .def_readonly("path", &morvane::WrittenImage::path, "The file written.")
      .def_readonly("frame", &morvane::WrittenImage::frame, "The frame it holds.")
      .def_readonly("read_seconds", &morvane::WrittenImage::read_seconds,
                    "The time its frame's files took to read (ahead of the render).")
      .def_readonly("render_seconds", &morvane::WrittenImage::render_seconds,
                    "The time its rows took to render.")
      .def_readonly("write_seconds", &morvane::WrittenImage::write_seconds,
                    "The time it took to encode and put in place (behind the next render).")
      .def("__repr__", [](const morvane::WrittenImage& image) {
        // For node Write1, frame 12 and path out/a.12.exr this gives "<morvane.WrittenImage Write1
        // frame 12: out/a.12.exr>"; the three times are left out.
        return "<morvane.WrittenImage " + image.node + " frame " + std::to_string(image.frame) +
               ": " + image.path + ">";
      });
}

}  // namespace morvane_python
