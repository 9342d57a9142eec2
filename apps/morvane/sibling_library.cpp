// SPDX-License-Identifier: Apache-2.0
// Libraries found beside the viewer commands' own.
#include "sibling_library.h"

#include <dlfcn.h>

#include <string>

namespace morvane {

const void* sibling_library_table(const char* library, const char* entry, const char* what) {
  // Both libraries are installed, and built, into one folder.
  Dl_info self{};
  if (!dladdr(reinterpret_cast<const void*>(&sibling_library_table), &self) || !self.dli_fname)
    throw std::runtime_error(std::string("cannot find the viewer commands' own library to find ") +
                             library + " beside it.");
  const std::filesystem::path path = std::filesystem::path(self.dli_fname).parent_path() / library;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw std::runtime_error("cannot find " + path.string() + ", " + what +
                             ": the installation is incomplete.");
  return library_table(path, entry);
}

}  // namespace morvane
