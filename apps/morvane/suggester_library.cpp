// SPDX-License-Identifier: Apache-2.0
// The suggestions' library found beside the viewer commands' own.
#include "suggester_library.h"

#include "sibling_library.h"

namespace morvane {

const SuggesterTable& suggester() {
  static const SuggesterTable& table = sibling_table<SuggesterTable>(
      "libmorvane_suggest_commands.so", "morvane_suggester", "the curve suggestions");
  return table;
}

}  // namespace morvane
