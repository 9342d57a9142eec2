// SPDX-License-Identifier: Apache-2.0
// What the fuzz targets that build graphs share: a message sink that keeps
// the expected messages (rejected values, warnings) quiet, and a graph's
// saved text.
#pragma once

#include <sstream>
#include <string>

#include "Zy/Host/Graph.h"
#include "Zy/Host/MessageSink.h"

namespace fuzz_support {

class QuietSink : public Zy::Host::MessageSink {
 public:
  void report(Zy::Host::Severity, const std::string&) override {}
};

inline std::string saved(const Zy::Host::Graph& graph) {
  std::ostringstream out;
  graph.write(out);
  return out.str();
}

}  // namespace fuzz_support
