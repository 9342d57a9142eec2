// SPDX-License-Identifier: Apache-2.0
// The shared objects a run of a program loaded, read from the dynamic
// loader's report (LD_DEBUG=files on its standard error stream).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace morvane_test {

struct Loaded {
  std::set<std::string> files;  // as the loader names them (a path or a bare name)
  // Each object's name without its folder, to the full names of the
  // objects that needed or opened it.
  std::map<std::string, std::set<std::string>> parents;
  std::map<std::string, std::set<std::string>> children;  // by name without folder
};

Loaded loaded_by(const std::string& ld_debug_output);

std::string base_name(const std::string& file);
bool starts_with(const std::string& text, const std::string& prefix);

// The loaded objects whose names start with one of `prefixes`.
std::vector<std::string> matching(const Loaded& loaded, const std::vector<std::string>& prefixes);

// Every object loaded because `root` (a name without folder) was, however indirectly.
std::set<std::string> brought_by(const Loaded& loaded, const std::string& root);

}  // namespace morvane_test
