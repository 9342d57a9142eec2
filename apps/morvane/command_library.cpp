// SPDX-License-Identifier: Apache-2.0
// Finding and loading the command libraries. They are named by full path,
// not left to the dynamic loader's search: the program and its libraries
// are one build, found relative to each other wherever the tree is moved.
#include "command_library.h"

#include <filesystem>
#include <stdexcept>
#include <string>

#include "library_table.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// The library's table, from the C function `entry` it exports.
const void* load_table(const char* file, const char* entry) {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec)
    throw std::runtime_error("cannot find the program's own file to find " + std::string(file) +
                             " beside it: " + ec.message() + ".");
  std::string searched;
  for (const char* relative : {MORVANE_INSTALLED_LIB_RELDIR, MORVANE_BUILD_LIB_RELDIR}) {
    const fs::path library = (program.parent_path() / relative / file).lexically_normal();
    if (!fs::is_regular_file(library, ec)) {
      const std::string folder = library.parent_path().string();
      if (searched.find(folder) == std::string::npos)
        searched += (searched.empty() ? "" : ", ") + folder;
      continue;
    }
    return library_table(library, entry);
  }
  throw std::runtime_error("cannot find " + std::string(file) + " in " + searched +
                           ": the installation is incomplete.");
}

template <class Table>
const Table& checked(const void* table, const char* file) {
  return checked_table<Table>(table, file, MORVANE_VERSION);
}

}  // namespace

const ProgramCommands& program_commands() {
  static const ProgramCommands& commands = checked<ProgramCommands>(
      load_table("libmorvane_program.so", "morvane_program_commands"), "libmorvane_program.so");
  return commands;
}

const ViewerCommands& viewer_commands() {
  static const ViewerCommands& commands = checked<ViewerCommands>(
      load_table("libmorvane_viewer_commands.so", "morvane_viewer_commands"),
      "libmorvane_viewer_commands.so");
  return commands;
}

const TrackCommands& track_commands() {
  static const TrackCommands& commands =
      checked<TrackCommands>(load_table("libmorvane_track_commands.so", "morvane_track_commands"),
                             "libmorvane_track_commands.so");
  return commands;
}

const SuggestCommands& suggest_commands() {
  static const SuggestCommands& commands = checked<SuggestCommands>(
      load_table("libmorvane_suggest_commands.so", "morvane_suggest_commands"),
      "libmorvane_suggest_commands.so");
  return commands;
}

}  // namespace morvane
