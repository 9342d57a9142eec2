// SPDX-License-Identifier: Apache-2.0
// Where the nodes' messages go on the command line: one line each on the
// standard error stream, after the program's prefix.
#pragma once

#include <mutex>
#include <string>

#include "Zy/Host/MessageSink.h"

namespace morvane {

class ConsoleSink : public Zy::Host::MessageSink {
 public:
  // "morvane: MESSAGE" for an error, "morvane: warning: MESSAGE" for a
  // warning; infos (what a viewer edit did) are not printed.
  void report(Zy::Image::Severity severity, const std::string& message) override;

 private:
  std::mutex lock_;  // whole lines from the row threads
};

}  // namespace morvane
