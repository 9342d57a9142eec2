// SPDX-License-Identifier: Apache-2.0
// What a Python Script and its Nodes hold: the graph made by the program
// library, the lock that lets one call at a time use it, and the sink of
// its nodes' messages. Python threads may share a script: each call waits
// for the lock without the GIL and works without it, so another thread's
// render that calls back into Python (progress) can always take the GIL.
#pragma once

#include <pybind11/pybind11.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "Zy/Host/Graph.h"
#include "conversions.h"
#include "python_messages.h"
#include "session.h"

namespace morvane_python {

// The process's one session: the plug-ins of the search path, loaded on
// first use, with the fit's BLAS on one thread as in the morvane program.
const morvane::Session& session();

struct BoundScript {
  PythonMessages messages;  // outlives the graph, whose nodes report to it
  std::unique_ptr<Zy::Host::Graph> graph;
  std::string name;    // the script's file, or the name given to parsed text
  std::string folder;  // where its relative file names start from
  std::mutex lock;

  // Runs `work(graph)` under the lock with the GIL released, then hands the
  // nodes' messages to Python. `work` makes no Python object.
  template <class Work>
  auto run(Work&& work) -> decltype(work(std::declval<Zy::Host::Graph&>())) {
    using Result = decltype(work(*graph));
    // The render or track calling back holds the lock until it returns.
    if (PythonCallback::running_callback_of() == this)
      throw std::runtime_error("The script " + name +
                               " is busy with the render or track whose callback this is: "
                               "use it once that returns.");
    try {
      if constexpr (std::is_void_v<Result>) {
        {
          pybind11::gil_scoped_release free;
          std::lock_guard<std::mutex> hold(lock);
          work(*graph);
        }
        messages.flush();
      } else {
        std::optional<Result> result;
        {
          pybind11::gil_scoped_release free;
          std::lock_guard<std::mutex> hold(lock);
          result.emplace(work(*graph));
        }
        messages.flush();
        return std::move(*result);
      }
    } catch (...) {
      messages.flush_quietly();
      throw;
    }
  }
};

struct BoundNode {
  std::shared_ptr<BoundScript> script;  // keeps the graph, and so the node, alive
  Zy::Host::Node* node;

  template <class Work>
  auto run(Work&& work) const
      -> decltype(work(std::declval<Zy::Host::Graph&>(), std::declval<Zy::Host::Node&>())) {
    Zy::Host::Node& held = *node;
    return script->run([&](Zy::Host::Graph& graph) { return work(graph, held); });
  }
};

// A script file made into a graph, as Script.load reads it.
std::shared_ptr<BoundScript> load_script(const std::filesystem::path& path);

void bind_script(pybind11::module_& module);
void bind_node(pybind11::module_& module);
void bind_written_image(pybind11::module_& module);
void bind_track(pybind11::module_& module);
void bind_suggestion(pybind11::module_& module);
void bind_new(pybind11::module_& module);

}  // namespace morvane_python
