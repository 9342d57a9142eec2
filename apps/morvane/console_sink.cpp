// SPDX-License-Identifier: Apache-2.0
// The command line's message sink.
#include "console_sink.h"

#include <iostream>

namespace morvane {

void ConsoleSink::report(Zy::Image::Severity severity, const std::string& message) {
  if (severity == Zy::Image::Severity::Info) return;  // what an edit did: for a window
  const char* kind = severity == Zy::Image::Severity::Warning ? "warning: " : "";
  std::lock_guard<std::mutex> hold(lock_);
  std::cerr << "morvane: " + std::string(kind) + message + '\n';
}

}  // namespace morvane
