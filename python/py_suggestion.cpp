// SPDX-License-Identifier: Apache-2.0
// morvane.suggest and morvane.Suggestion: curve pairs suggested from a
// Morvane node's two input images and added to its curve knobs, as
// `morvane suggest` adds them.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "bound_script.h"
#include "conversions.h"
#include "suggest_command.h"

namespace morvane_python {

namespace {

using morvane::SuggestedPairs;

// The arguments are checked first; suggest_pairs() then works on the node inside run(), so an
// argument that is refused leaves the node as it was.
SuggestedPairs suggest(const BoundNode& bound, const std::optional<double>& frame, bool faces,
                       long long max_pairs) {
  // Called for the exception it may throw: the frame goes on as given, and an absent one is passed
  // on as absent.
  if (frame) checked_frame(*frame);
  // The limit arrives signed so that -1 reaches the check as -1; taken directly as a size_t it
  // would be the largest value of that type.
  const size_t most = checked_max_pairs(max_pairs);
  return bound.run([&](Zy::Host::Graph& graph, Zy::Host::Node& node) {
    try {
      return morvane::suggest_pairs(graph, node, frame, faces, most);
    } catch (const Zarn::Morvane::SuggestError&) {
      // Handlers are tried in order, so this one has to stay above the next: a SuggestError that
      // is also a Zy::Image::Error would otherwise turn into a RenderFailure.
      throw;  // what to install: morvane.Error
    } catch (const Zy::Image::Error& e) {
      // Only the text is carried over into the new exception; exceptions of other types pass
      // through untouched.
      throw RenderFailure(e.what());
    }
  });
}

}  // namespace

// Values inside the nested `suggestion` are read through lambdas, since def_readonly reaches just
// direct members such as `first`. The number of pairs is the size of the curve list, not a stored
// count.
void bind_suggestion(py::module_& module) {
  py::class_<SuggestedPairs>(module, "Suggestion", "What morvane.suggest added.")
      .def_property_readonly(
          "message", [](const SuggestedPairs& added) { return added.suggestion.message; },
          "One sentence: what was found, or why nothing was.")
      .def_property_readonly(
          "pairs",
          [](const SuggestedPairs& added) { return added.suggestion.source.curves.size(); },
          "The curve pairs added.")
      .def_readonly("first", &SuggestedPairs::first,
                    "The index of the first pair added in each curve knob.")
      .def_property_readonly(
          "feature_matches",
          [](const SuggestedPairs& added) { return added.suggestion.feature_matches; },
          "Feature matches kept, each a point of the pairs.")
      .def_property_readonly(
          "edge_curves", [](const SuggestedPairs& added) { return added.suggestion.edge_curves; },
          "Pairs along an edge, of several matches each.")
      .def_property_readonly(
          "face_curves", [](const SuggestedPairs& added) { return added.suggestion.face_curves; },
          "Pairs along face landmarks.")
      .def("__repr__", [](const SuggestedPairs& added) {
        return "<morvane.Suggestion " + std::to_string(added.suggestion.source.curves.size()) +
               " pairs: " + added.suggestion.message + ">";
      });
  // None for `frame` becomes an empty optional through pybind11/stl.h.
  module.def("suggest", &suggest, py::arg("node"), py::arg("frame") = py::none(), py::kw_only(),
             py::arg("faces") = false, py::arg("max_pairs") = 150,
             "Adds suggested curve pairs to the curve knobs of a Morvane node, as `morvane "
             "suggest` does: features of its src image matched to its dst image at `frame` "
             "(None: the first frame), kept where they agree with one smooth warp, made into "
             "pairs after the curves as they stand there and in every keyshape; with `faces`, "
             "pairs along one face in each image. At most `max_pairs` from features. Returns a "
             "Suggestion. RenderError when it cannot be made (a node that is no Morvane node, "
             "an input missing or unreadable); morvane.Error, saying what to install, for "
             "faces where they are not available.");
}

}  // namespace morvane_python
