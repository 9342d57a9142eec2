// SPDX-License-Identifier: Apache-2.0
// Opening one of morvane's own libraries by its full path and taking the
// table its one exported C function returns: how the launcher loads the
// command libraries and how the viewer commands load the tracker.
#pragma once

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace morvane {

// The table `entry` of `library`, loaded (once; later calls find it loaded).
// Throws std::runtime_error naming the library when it cannot be loaded or
// has no such function.
const void* library_table(const std::filesystem::path& library, const char* entry);

// `table` as a Table, whose `version` must be this build's `version`;
// throws std::runtime_error naming `file` otherwise.
template <class Table>
const Table& checked_table(const void* table, const std::string& file, const char* version) {
  const auto& commands = *static_cast<const Table*>(table);
  if (std::strcmp(commands.version, version) != 0)
    throw std::runtime_error(file + " is of morvane " + commands.version +
                             ", the program of morvane " + version + ": install them together.");
  return commands;
}

}  // namespace morvane
