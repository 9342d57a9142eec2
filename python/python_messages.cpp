// SPDX-License-Identifier: Apache-2.0
// Node messages as Python warnings.
#include "python_messages.h"

#include <pybind11/pybind11.h>

namespace morvane_python {

namespace py = pybind11;

void PythonMessages::report(Zy::Image::Severity severity, const std::string& message) {
  if (severity == Zy::Image::Severity::Info) return;  // what an edit did: for a window
  std::lock_guard<std::mutex> hold(lock_);
  held_.push_back(message);
}

std::vector<std::string> PythonMessages::take() {
  std::lock_guard<std::mutex> hold(lock_);
  return std::move(held_);
}

void PythonMessages::flush() {
  const std::vector<std::string> messages = take();
  if (messages.empty()) return;
  const py::object category = py::module_::import("morvane").attr("NodeWarning");
  for (const std::string& message : messages)
    if (PyErr_WarnEx(category.ptr(), message.c_str(), 1) != 0) throw py::error_already_set();
}

void PythonMessages::flush_quietly() noexcept {
  // The exception on its way has not reached Python yet, so no Python
  // error is set while the warnings are given.
  try {
    flush();
  } catch (...) {
  }
}

}  // namespace morvane_python
