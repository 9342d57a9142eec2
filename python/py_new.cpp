// SPDX-License-Identifier: Apache-2.0
// morvane.new: a ready morph script for two images, written as `morvane new`
// writes it, and loaded.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>

#include "Zy/Host/AtomicFile.h"
#include "bound_script.h"
#include "conversions.h"
#include "new_command.h"
#include "suggest/suggest.h"

namespace morvane_python {

namespace {

// Python objects are touched only before and after the inner block: the arguments become a plain
// request, the script is written without the GIL, then warnings are issued and the file is loaded.
// The file is already on disk when the warnings go out, so a warning filter that raises ends the
// call with the script written but not returned.
std::shared_ptr<BoundScript> new_morph(const std::filesystem::path& source,
                                       const std::filesystem::path& destination,
                                       const std::filesystem::path& script,
                                       const py::object& frames,
                                       const std::optional<std::string>& output, bool suggest,
                                       bool faces, long long max_pairs, bool force) {
  morvane::NewRequest request;
  request.source = source.string();
  request.destination = destination.string();
  request.script = script.string();
  // Throws for a bad range here, before anything is written.
  request.frames = frame_range_from_python(frames);
  request.output = output.value_or("");
  request.suggest = suggest;
  request.faces = faces;
  // Taken as a signed long long so that a negative count reaches this check and its ValueError.
  request.max_pairs = checked_max_pairs(max_pairs);
  request.force = force;
  morvane::NewMorph made;
  {
    // The handlers below also run without the GIL. That works because py::value_error is a plain
    // C++ exception here, turned into a Python one only once the call has left this block.
    py::gil_scoped_release free;
    try {
      made = morvane::write_new_morph(request);
    } catch (const Zy::Host::FileWriteError&) {
      // Handlers are tried in order, so this one and the next stand before Zy::Image::Error: their
      // types leave unchanged instead of becoming ValueError, even if they derive from it.
      throw;  // OSError
    } catch (const Zarn::Morvane::SuggestError&) {
      throw;  // what to install: morvane.Error
    } catch (const Zy::Image::Error& e) {
      throw py::value_error(e.what());  // the images, frames and names asked for
    }
  }
  const py::object warn = py::module_::import("warnings").attr("warn");
  const py::object category = py::module_::import("morvane").attr("NodeWarning");
  if (!made.size_note.empty()) warn(made.size_note, category, 1);
  // Having no pairs is news only to a caller who asked for some; with both flags off, zero is the
  // expected count and nothing is said.
  if ((suggest || faces) && made.suggested_pairs == 0) warn(made.suggestion, category, 1);
  return load_script(script);
}

}  // namespace

void bind_new(py::module_& module) {
  module.def("new", &new_morph, py::arg("source"), py::arg("destination"), py::arg("script"),
             py::kw_only(), py::arg("frames") = py::none(), py::arg("output") = py::none(),
             py::arg("suggest") = false, py::arg("faces") = false, py::arg("max_pairs") = 150,
             py::arg("force") = false,
             "Writes a ready morph script of two images (or #### sequences) to `script`, as "
             "`morvane new` does, and returns it as a Script: two Read nodes, a Morvane node "
             "whose blend and distortion go from 0 at the first of `frames` (default 1 to 24) "
             "to 1 at the last, the frame's border pinned in both curve sets, and a Write to "
             "`output` (default renders/NAME.####.png). With `suggest`, curve pairs from the "
             "features both images share (at most `max_pairs`); with `faces`, along one face "
             "in each. An existing script is overwritten only with `force`. ValueError for "
             "images, frames or names it cannot take, OSError for a script it cannot write; "
             "a NodeWarning when the images differ in size or nothing could be suggested.");
}

}  // namespace morvane_python
