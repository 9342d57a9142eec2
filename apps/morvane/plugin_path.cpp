// SPDX-License-Identifier: Apache-2.0
// The plug-in folders, found relative to the program library so that an
// installed tree and a build tree both work wherever they are moved.
#include "plugin_path.h"

#include <dlfcn.h>

#include <filesystem>

#include "Zy/Host/PluginLoader.h"

namespace morvane {

namespace fs = std::filesystem;

std::vector<std::string> plugin_search_path() {
  std::vector<std::string> folders = Zy::Host::PluginLoader::search_path("");
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&plugin_search_path), &self) || !self.dli_fname)
    return folders;
  std::error_code ec;
  const fs::path library = fs::canonical(self.dli_fname, ec);
  if (ec) return folders;
  for (const char* relative : {MORVANE_INSTALLED_PLUGIN_RELDIR, MORVANE_BUILD_PLUGIN_RELDIR}) {
    const fs::path folder = (library.parent_path() / relative).lexically_normal();
    if (fs::is_directory(folder, ec)) folders.push_back(folder.string());
  }
  return folders;
}

}  // namespace morvane
