// SPDX-License-Identifier: Apache-2.0
// The dynamic loader's report read.
#include "loaded_libraries.h"

#include <filesystem>
#include <regex>
#include <sstream>

namespace morvane_test {

// A bare name comes back unchanged, so `/lib/libm.so.6` and `libm.so.6` give the same key.
std::string base_name(const std::string& file) {
  return std::filesystem::path(file).filename().string();
}

Loaded loaded_by(const std::string& ld_debug_output) {
  static const std::regex link_map(R"(file=(\S+) \[\d+\];\s+generating link map)");
  // The third group takes the rest of the line, where the loop looks for the word that marks a
  // relocation dependency.
  static const std::regex edge(
      R"(file=(\S+) \[\d+\];\s+(?:needed by|dynamically loaded by) (\S+) \[\d+\](.*))");
  Loaded loaded;
  std::istringstream lines(ld_debug_output);
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, match, link_map)) loaded.files.insert(match[1]);
    // A relocation dependency is a symbol binding between objects already
    // loaded, not a reason to load one.
    if (std::regex_search(line, match, edge) &&
        match[3].str().find("relocation") == std::string::npos) {
      // Parents keep their full names for reporting; children are stored without folder because
      // `brought_by` looks each one up again as a key.
      loaded.parents[base_name(match[1])].insert(match[2]);
      loaded.children[base_name(match[2])].insert(base_name(match[1]));
    }
  }
  return loaded;
}

// `rfind` from position 0 can match only at the start, so it doesn't scan the rest of the text.
bool starts_with(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

std::vector<std::string> matching(const Loaded& loaded, const std::vector<std::string>& prefixes) {
  std::vector<std::string> found;
  // The folder is ignored in the comparison but kept in the result; a file that fits two prefixes
  // is listed twice.
  for (const std::string& file : loaded.files)
    for (const std::string& prefix : prefixes)
      if (starts_with(base_name(file), prefix)) found.push_back(file);
  return found;
}

// Walks `children` from a stack. A name is pushed only when first seen, so cycles end; `root`
// itself is in the result only if a cycle leads back to it.
std::set<std::string> brought_by(const Loaded& loaded, const std::string& root) {
  std::set<std::string> seen;
  std::vector<std::string> next{root};
  while (!next.empty()) {
    const std::string name = next.back();
    next.pop_back();
    const auto children = loaded.children.find(name);
    // An object that brought in nothing has no entry, and an unknown `root` gives an empty set.
    if (children == loaded.children.end()) continue;
    for (const std::string& child : children->second)
      if (seen.insert(child).second) next.push_back(child);
  }
  return seen;
}

}  // namespace morvane_test
