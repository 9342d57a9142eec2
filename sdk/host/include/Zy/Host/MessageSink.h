// SPDX-License-Identifier: Apache-2.0
// The host's one channel for messages to the user: knobs that reject a value,
// operators' warnings and the graph's faults go to the sink the host program
// supplies (the command line prints a line with its prefix; a window shows
// it). Nodes that were given no sink write to the standard error stream.
#pragma once

#include <string>

#include "Zy/Host/ApiNames.h"
#include "Zy/Image/Node.h"

namespace Zy::Host {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Shows one message, a full sentence without a program prefix. Called from
  // any thread.
  virtual void report(Severity severity, const std::string& message) = 0;
};

// Writes each error and warning as one line on the standard error stream, as
// it is; infos are dropped.
MessageSink& standard_error_sink();

// Drops errors and hands warnings and infos on to `others`: lent to a node by a caller
// that reports the node's errors itself (the graph puts the reason a knob
// rejected a script's value into its own message, with the script line).
class WarningsOnlySink : public MessageSink {
 public:
  explicit WarningsOnlySink(MessageSink& others) : others_(others) {}
  void report(Severity severity, const std::string& message) override;

 private:
  MessageSink& others_;
};

}  // namespace Zy::Host
