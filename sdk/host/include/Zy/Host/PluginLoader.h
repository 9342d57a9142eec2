// SPDX-License-Identifier: Apache-2.0
// Finds plug-ins on a search path and loads them into the process, where
// their static records register their operator classes.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Image/Error.h"

namespace Zy::Host {

class PluginError : public Error {
 public:
  using Error::Error;
};

class PluginLoader {
 public:
  // The environment variable holding extra plug-in folders, ':'-separated.
  static constexpr const char* kPathVariable = "ZY_PLUGIN_PATH";

  // Folders of ZY_PLUGIN_PATH first, then `default_dir` (empty: none).
  static std::vector<std::string> search_path(const std::string& default_dir);

  // Loads one plug-in, with its symbols kept to itself; throws PluginError
  // naming the file when it cannot be loaded, registers no operator class or
  // was built for another ABI version than this host's (the message names
  // both, and the plug-in is unloaded). Loading a file again is harmless:
  // the module stays loaded once and its records stay registered.
  static void load(const std::string& file);

  // Loads every "*.so" in the folders, in name order; returns one message per
  // file that failed, and loads the others.
  static std::vector<std::string> load_all(const std::vector<std::string>& folders);
};

}  // namespace Zy::Host
