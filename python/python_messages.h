// SPDX-License-Identifier: Apache-2.0
// The host's message sink for a script's nodes in Python: messages are held
// while the call that caused them runs (on any thread, without the GIL),
// then handed to Python's warnings module when the call returns. Infos (what
// an edit did) are dropped, as the command line drops them.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Zy/Host/MessageSink.h"

namespace morvane_python {

class PythonMessages : public Zy::Host::MessageSink {
 public:
  void report(Zy::Image::Severity severity, const std::string& message) override;

  // With the GIL held: each message as warnings.warn(message,
  // morvane.NodeWarning). Raises what the warnings module raises (under a
  // filter that makes warnings errors).
  void flush();
  // The same while another exception is on its way: a warning that raises
  // gives way to it.
  void flush_quietly() noexcept;

 private:
  std::vector<std::string> take();

  std::mutex lock_;
  std::vector<std::string> held_;
};

}  // namespace morvane_python
