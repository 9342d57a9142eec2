// SPDX-License-Identifier: Apache-2.0
// The suggestions' table, loaded by the viewer commands the first time a
// suggestion is asked for, from the suggestions' library beside their own.
#pragma once

#include "suggester_table.h"

namespace morvane {

// Throws std::runtime_error naming the library when it cannot be found or
// loaded, or is of another build.
const SuggesterTable& suggester();

}  // namespace morvane
