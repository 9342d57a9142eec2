// SPDX-License-Identifier: Apache-2.0
// Plug-in loading with dlopen; a plug-in registers its classes while it loads.
#include "Zy/Host/PluginLoader.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "Zy/Image/Op.h"
#include "Zy/Image/Version.h"

namespace Zy::Host {

namespace fs = std::filesystem;

std::vector<std::string> PluginLoader::search_path(const std::string& default_dir) {
  std::vector<std::string> folders;
  if (const char* env = std::getenv(kPathVariable)) {
    std::stringstream list(env);
    std::string folder;
    while (std::getline(list, folder, ':'))
      if (!folder.empty()) folders.push_back(folder);
  }
  if (!default_dir.empty()) folders.push_back(default_dir);
  return folders;
}

namespace {
// Whether a registered record lives in the module loaded as `handle`: records
// are static objects of the plug-in that registered them.
bool module_registered_a_class(void* handle) {
  link_map* module = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &module) != 0 || !module) return false;
  for (const Op::Description* record : Op::Description::registered()) {
    Dl_info where{};
    if (dladdr(record, &where) != 0 && where.dli_fbase == reinterpret_cast<void*>(module->l_addr))
      return true;
  }
  return false;
}
}  // namespace

void PluginLoader::load(const std::string& file) {
  // dlopen wants a path, not a bare name that it would look up elsewhere.
  const std::string path = file.find('/') == std::string::npos ? "./" + file : file;
  // Local: two plug-ins carrying their own copies of one internal class keep
  // using their own.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    throw PluginError("Cannot load plug-in " + file + ": " + (reason ? reason : "unknown error") +
                      ".");
  }
  const std::vector<const Image::Description*> refused = Op::Description::take_refused();
  if (!refused.empty()) {
    const int built_for = refused.front()->abi_version;
    dlclose(handle);
    throw PluginError("Plug-in " + file + " was built for ABI version " +
                      std::to_string(built_for) + " of the SDK, and this host has ABI version " +
                      std::to_string(ZY_IMAGE_ABI_VERSION) + ": rebuild it against this SDK.");
  }
  if (!module_registered_a_class(handle)) {
    dlclose(handle);
    throw PluginError("Plug-in " + file + " registered no operator class.");
  }
}

std::vector<std::string> PluginLoader::load_all(const std::vector<std::string>& folders) {
  std::vector<std::string> errors;
  for (const std::string& folder : folders) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.path().extension() == ".so") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      try {
        load(file.string());
      } catch (const PluginError& e) {
        errors.push_back(e.what());
      }
    }
  }
  return errors;
}

}  // namespace Zy::Host
