// SPDX-License-Identifier: Apache-2.0
// The tracker's library found beside the viewer commands' own.
#include "tracker_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

#include "library_table.h"

namespace morvane {

namespace {

constexpr const char* kLibrary = "libmorvane_track_commands.so";

// Both libraries are installed, and built, into one folder.
std::filesystem::path tracker_path() {
  Dl_info self{};
  if (!dladdr(reinterpret_cast<const void*>(&tracker), &self) || !self.dli_fname)
    throw std::runtime_error(std::string("cannot find the viewer commands' own library to find ") +
                             kLibrary + " beside it.");
  const std::filesystem::path library =
      std::filesystem::path(self.dli_fname).parent_path() / kLibrary;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(library, ec))
    throw std::runtime_error("cannot find " + library.string() +
                             ", the tracker: the installation is incomplete.");
  return library;
}

}  // namespace

const TrackerTable& tracker() {
  static const TrackerTable& table = [] {
    const std::filesystem::path library = tracker_path();
    return checked_table<TrackerTable>(library_table(library, "morvane_tracker"), library.string(),
                                       MORVANE_VERSION);
  }();
  return table;
}

}  // namespace morvane
