// SPDX-License-Identifier: Apache-2.0
// Finding and loading the command libraries. They are named by full path,
// not left to the dynamic loader's search: the program and its libraries
// are one build, found relative to each other wherever the tree is moved.
#include "command_library.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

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
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
      throw std::runtime_error("cannot load " + library.string() + ": " + dlerror() + ".");
    using Entry = const void* (*)();
    auto* table_of = reinterpret_cast<Entry>(dlsym(handle, entry));
    if (!table_of)
      throw std::runtime_error(library.string() + " has no command table " + entry +
                               ": it is not a morvane command library.");
    return table_of();
  }
  throw std::runtime_error("cannot find " + std::string(file) + " in " + searched +
                           ": the installation is incomplete.");
}

template <class Table>
const Table& checked(const void* table, const char* file) {
  const auto& commands = *static_cast<const Table*>(table);
  if (std::strcmp(commands.version, MORVANE_VERSION) != 0)
    throw std::runtime_error(std::string(file) + " is of morvane " + commands.version +
                             ", the program of morvane " MORVANE_VERSION
                             ": install them together.");
  return commands;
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
