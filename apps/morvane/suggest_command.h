// SPDX-License-Identifier: Apache-2.0
// `morvane suggest`: adds suggested curve pairs to a Morvane node of a
// script, from its two input images at one frame, and saves the script.
#pragma once

#include "command_requests.h"

namespace morvane {

// Suggests and saves; returns the exit status. Errors go to the standard
// error stream as sentences, and then nothing is saved.
int run_suggest(const SuggestRequest& request);

}  // namespace morvane
