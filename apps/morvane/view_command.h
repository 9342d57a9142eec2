// SPDX-License-Identifier: Apache-2.0
// `morvane view SCRIPT`: opens the script in an interactive window.
#pragma once

#include "command_requests.h"

namespace morvane {

// Runs the window until it is closed; 0 when it closed normally, 1 when the
// script or the window could not be opened (the message is on stderr).
int run_view(const ViewRequest& request);

}  // namespace morvane
