// Plug-in loading with dlopen; a plug-in registers its classes while it loads.
#include "Zy/Host/PluginLoader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "Zy/Image/Op.h"

namespace Zy::Image {

namespace fs = std::filesystem;

// Lists the plug-in folders, those of the environment variable before the default one, and opens
// the shared libraries found there. load_all hands each .so file to load, which skips files
// already loaded and compares the number of registered classes before and after dlopen to see
// whether the plug-in added any. load throws on failure, while load_all collects the messages and
// goes on with the next file.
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

void PluginLoader::load(const std::string& file) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(file, ec);
  // Keyed by resolved path, so a file reached through a symbolic link loads once.
  const std::string key = ec ? file : canonical.string();
  if (loaded_.count(key)) return;
  const size_t before = Op::Description::registered().size();
  void* handle = dlopen(key.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) {
    const char* reason = dlerror();
    throw PluginError("Cannot load plug-in " + file + ": " + (reason ? reason : "unknown error") + ".");
  }
  // Recorded before the class check, since the library stays open even if that throws; loading it
  // again then returns at once.
  loaded_.insert(key);
  if (Op::Description::registered().size() == before)
    throw PluginError("Plug-in " + file + " registered no operator class.");
}

std::vector<std::string> PluginLoader::load_all(const std::vector<std::string>& folders) {
  std::vector<std::string> errors;
  for (const std::string& folder : folders) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.path().extension() == ".so") files.push_back(entry.path());
    // Directory order is unspecified; sorting makes the load order repeatable.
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

}  // namespace Zy::Image
