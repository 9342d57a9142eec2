// SPDX-License-Identifier: Apache-2.0
// `morvane view SCRIPT`: opens the script in an interactive window.
#pragma once

#include <string>

namespace morvane {

struct ViewRequest {
  std::string script;
  std::string node;  // the node shown first; empty: the first that is not a Read or Write
  int width = 1280, height = 800;
  float zoom = 0.0f;    // the first view's zoom, image centred on whole pixels; 0: fit
  bool timing = false;  // print the latency of every drawn edit and exact image
};

// Runs the window until it is closed; 0 when it closed normally, 1 when the
// script or the window could not be opened (the message is on stderr).
int run_view(const ViewRequest& request);

}  // namespace morvane
