// SPDX-License-Identifier: Apache-2.0
// A table of one of morvane's libraries installed beside the viewer
// commands' own, loaded the first time it is asked for: how the viewer
// reaches the tracker and the suggestions without linking them.
#pragma once

#include "library_table.h"

namespace morvane {

// The table `entry` of `library` (a file name) in the viewer commands' own
// folder. Throws std::runtime_error naming the library, and `what` it holds,
// when it cannot be found or loaded.
const void* sibling_library_table(const char* library, const char* entry, const char* what);

// The same as a Table of this build.
template <class Table>
const Table& sibling_table(const char* library, const char* entry, const char* what) {
  return checked_table<Table>(sibling_library_table(library, entry, what), library,
                              MORVANE_VERSION);
}

}  // namespace morvane
