// SPDX-License-Identifier: Apache-2.0
// The standard error sink and the sink that passes warnings only.
#include "Zy/Host/MessageSink.h"

#include <iostream>
#include <mutex>

namespace Zy::Host {

namespace {

class StandardErrorSink : public MessageSink {
 public:
  void report(Severity severity, const std::string& message) override {
    if (severity == Severity::Info) return;  // what an edit did: for a window
    std::lock_guard<std::mutex> hold(lock_);
    std::cerr << message + '\n';
  }

 private:
  std::mutex lock_;
};

}  // namespace

MessageSink& standard_error_sink() {
  static StandardErrorSink sink;
  return sink;
}

void WarningsOnlySink::report(Severity severity, const std::string& message) {
  if (severity != Severity::Error) others_.report(severity, message);
}

}  // namespace Zy::Host
