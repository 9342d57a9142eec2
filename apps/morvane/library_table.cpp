// SPDX-License-Identifier: Apache-2.0
// One of morvane's libraries opened by full path.
#include "library_table.h"

#include <dlfcn.h>

namespace morvane {

const void* library_table(const std::filesystem::path& library, const char* entry) {
  // RTLD_NOW makes an unresolved symbol fail here, where dlerror can be reported, rather than at a
  // later call. On success the handle is not closed, so the library stays loaded while callers use
  // the table.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw std::runtime_error("cannot load " + library.string() + ": " + dlerror() + ".");
  using Entry = const void* (*)();
  auto* table_of = reinterpret_cast<Entry>(dlsym(handle, entry));
  if (!table_of)
    throw std::runtime_error(library.string() + " has no command table " + entry +
                             ": it is not a morvane command library.");
  return table_of();
}

}  // namespace morvane
