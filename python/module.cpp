// SPDX-License-Identifier: Apache-2.0
// The `morvane` Python module: scripts, their nodes and knobs, curves and
// renders as numpy arrays, through the morvane program library.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "bound_script.h"
#include "conversions.h"
#include "serial_blas.h"

namespace morvane_python {

const morvane::Session& session() {
  static const morvane::Session* const loaded = [] {
    morvane::use_serial_blas();
    return new morvane::Session();  // lives as long as the plug-ins it loaded
  }();
  return *loaded;
}

}  // namespace morvane_python

PYBIND11_MODULE(morvane, module) {
  using namespace morvane_python;
  module.doc() =
      "Morvane scripts from Python: load, edit and save scripts, read and set knobs and curves "
      "(numpy arrays), render a node's frame into a float32 array, render the Write nodes as "
      "`morvane render` does, and map points through a node's warp. Coordinates are full-size "
      "pixels from the bottom-left corner, as in scripts; image arrays have the top row first.";
  module.attr("__version__") = MORVANE_VERSION;
  register_errors(module);
  bind_written_image(module);
  bind_node(module);
  bind_script(module);
  bind_track(module);
  bind_suggestion(module);
  bind_new(module);
  module.def(
      "plugin_folders", [] { return session().plugin_folders(); },
      "The folders searched for plug-ins, in order: those of ZY_PLUGIN_PATH, then the "
      "plug-in folder of the installed or built program library. Loads the plug-ins on first "
      "use.");
}
