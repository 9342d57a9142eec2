// SPDX-License-Identifier: Apache-2.0
// morvane.Script: a script made into a graph by the program library.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>

#include "bound_script.h"
#include "conversions.h"
#include "render_check.h"
#include "render_sequence.h"
#include "script_command.h"

namespace morvane_python {

namespace {

using Script = std::shared_ptr<BoundScript>;

// A script whose graph `make` makes without the GIL, its nodes' messages
// given to Python once it is made.
template <class Make>
Script made(const std::string& name, const std::string& folder, Make&& make) {
  // `make` is handed the script's `messages`, so the script goes on the heap first: the sink keeps
  // its address when the shared pointer is copied or passed on.
  auto script = std::make_shared<BoundScript>();
  // Name and folder are kept after loading because track() parses the script's text again with
  // both of them.
  script->name = name;
  script->folder = folder;
  try {
    {
      // The inner braces matter: the release ends with them, on success and on an exception alike,
      // so both flushes below run with the GIL held, which the warnings module needs.
      py::gil_scoped_release free;
      script->graph = make(script->messages);
    }
    // flush() empties the queue before it warns. If a filter turns the second of three warnings
    // into an error, the third is dropped, the quiet flush below finds nothing left, and the
    // caller gets the exception instead of a script.
    script->messages.flush();
  } catch (...) {
    script->messages.flush_quietly();
    throw;
  }
  return script;
}

}  // namespace

// parent_path() takes "/shots/a.txt" to "/shots" and a bare "a.txt" to an empty folder. The lambda
// can capture by reference, since made() calls it before returning.
Script load_script(const std::filesystem::path& path) {
  return made(path.string(), path.parent_path().string(), [&](PythonMessages& messages) {
    return session().load(path.string(), {}, &messages);
  });
}

namespace {

Script parse(const std::string& text, const std::string& name,
             const std::filesystem::path& folder) {
  return made(name, folder.string(), [&](PythonMessages& messages) {
    return session().parse(text, name, folder.string(), {}, &messages);
  });
}

// Takes raw pointers inside run() and binds them after it. The graph keeps ownership of its nodes;
// each BoundNode carries a copy of `script`, which keeps that graph alive while Python holds the
// node.
std::vector<BoundNode> nodes(const Script& script) {
  const std::vector<Zy::Host::Node*> found = script->run([](Zy::Host::Graph& graph) {
    std::vector<Zy::Host::Node*> all;
    for (const auto& node : graph.nodes()) all.push_back(node.get());
    return all;
  });
  std::vector<BoundNode> bound;
  for (Zy::Host::Node* node : found) bound.push_back({script, node});
  return bound;
}

// A null from find() means no such name. The list for the error comes from nodes(), which enters
// run() again after the first call to it has ended.
BoundNode node(const Script& script, const std::string& name) {
  Zy::Host::Node* found = script->run([&](Zy::Host::Graph& graph) { return graph.find(name); });
  if (!found) {
    std::string names;
    for (const BoundNode& each : nodes(script))
      names += (names.empty() ? "" : ", ") + each.node->name();
    throw py::value_error("The script " + script->name + " has no node named '" + name +
                          "'; its nodes are " + names + ".");
  }
  return {script, found};
}

morvane::FrameRange frames(const Script& script) {
  return script->run([](Zy::Host::Graph& graph) {
    const auto& range = graph.frame_range();
    // Without a range in the graph a default FrameRange stands in, so first_frame and last_frame
    // give a number rather than None.
    return range ? morvane::FrameRange{range->first, range->last} : morvane::FrameRange{};
  });
}

std::vector<morvane::WrittenImage> render(const Script& script, const py::object& frames_given,
                                          int threads, double proxy, const py::object& progress) {
  const std::optional<morvane::FrameRange> range = frame_range_from_python(frames_given);
  morvane::SequenceOptions options;
  options.threads = checked_threads(threads);
  options.proxy = checked_proxy(proxy);
  if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
    throw py::value_error("progress must be a callable (done, total, image) or None, not " +
                          std::string(py::repr(progress)) + ".");
  // Declared outside the try block, as `interruptible` is, because the handlers below still need
  // it. It stays empty without a progress function.
  std::optional<PythonCallback> callback;
  if (!progress.is_none()) callback.emplace(progress, script.get());
  Interruptible interruptible;
  std::vector<morvane::WrittenImage> written;
  try {
    script->run([&](Zy::Host::Graph& graph) {
      rendering([&] {
        // One checked render gives the total and drives the sequence, so progress counts against
        // what is rendered: 10 frames and 3 Write nodes make a total of 30.
        const morvane::CheckedRender checked = morvane::check_render(graph, range, script->name);
        const int64_t total = checked.range.count() * static_cast<int64_t>(checked.writes.size());
        // Refers to `total`, which ends with this lambda while `options` lives on, so the hook may
        // be called only during render_sequence(). The image is stored before the count is taken,
        // so the first call reports 1, not 0.
        options.written = [&](const morvane::WrittenImage& image) {
          written.push_back(image);
          if (callback) (*callback)(written.size(), total, image);
        };
        morvane::render_sequence(graph, checked, options);
      });
    });
  } catch (const morvane::Interrupted& e) {
    interruptible.raise_for(e);
  } catch (...) {
    // A failure of the progress function takes precedence over what the render threw; otherwise
    // the original exception goes on unchanged. Either way the list in `written` is lost with the
    // call.
    if (callback) callback->rethrow_if_failed();
    throw;
  }
  return written;
}

}  // namespace

// The holder is the shared pointer itself, so Python objects and BoundNodes own the script
// together. No constructor is bound, which leaves load and parse to make one from Python.
void bind_script(py::module_& module) {
  py::class_<BoundScript, Script>(module, "Script",
                                  "A script made into nodes, as the morvane program makes it: "
                                  "the plug-ins of the same search path, relative file names "
                                  "from the script's folder. Nodes of one script are used by "
                                  "one call at a time; scripts render side by side.")
      .def_static("load", &load_script, py::arg("path"),
                  "Reads a script file. Raises ScriptError (with file and line) for a script "
                  "that cannot be read or made into nodes.")
      .def_static("parse", &parse, py::arg("text"), py::arg("name") = "<string>",
                  py::arg("folder") = std::filesystem::path(),
                  "Makes a script of text: `name` stands for the file in messages, relative "
                  "file names start from `folder` (default: the working directory).")
      .def(
          "save",
          [](const Script& script, const std::filesystem::path& path) {
            script->run(
                [&](Zy::Host::Graph& graph) { morvane::save_script(graph, path.string()); });
          },
          py::arg("path"),
          "Writes the script as `morvane script` prints it, atomically: the file is whole or "
          "not there. Raises OSError naming the file and the reason.")
      .def(
          "text",
          [](const Script& script) {
            return script->run([](Zy::Host::Graph& graph) { return morvane::script_text(graph); });
          },
          "The script's text as `morvane script` prints it.")
      .def_property_readonly(
          "name", [](const Script& script) { return script->name; },
          "The script's file, or the name given to parsed text.")
      .def_property_readonly("nodes", &nodes, "The nodes, in script order.")
      .def("node", &node, py::arg("name"),
           "The node of that name; ValueError (naming the nodes there are) when there is none.")
      .def_property_readonly(
          "first_frame", [](const Script& script) { return frames(script).first; },
          "The Root node's first frame (1 without a Root).")
      .def_property_readonly(
          "last_frame", [](const Script& script) { return frames(script).last; },
          "The Root node's last frame (1 without a Root).")
      .def("render", &render, py::kw_only(), py::arg("frames") = py::none(), py::arg("threads") = 0,
           py::arg("proxy") = 1.0, py::arg("progress") = py::none(),
           "Renders every Write node for every frame and writes its files as `morvane render` "
           "does: checked first, frames read ahead and written behind, each file written "
           "atomically. `frames`: None (the Root's range), a frame, a (first, last) pair, a "
           "range or \"A-B\". `progress(done, total, image)` is called after each image is "
           "written; an exception it raises stops the render. Returns the WrittenImage of each "
           "file. Raises RenderError; Ctrl+C (on the main thread) stops the render at its next "
           "row, and the files written before stay.")
      .def("__repr__",
           [](const Script& script) { return "<morvane.Script " + script->name + ">"; });
}

}  // namespace morvane_python
