// SPDX-License-Identifier: Apache-2.0
// Matching a path against the files of a script's Read nodes.
#include "input_files.h"

#include <cctype>
#include <climits>
#include <filesystem>

#include "Zy/Host/ImageFile.h"
#include "Zy/Host/ReadOp.h"

namespace morvane {

namespace fs = std::filesystem;
using namespace Zy::Host;

namespace {

// The frame whose file `pattern` names `name` (both file names without a
// folder), if any. The first frame number starts where the pattern's files
// of frames 1 and -1 first differ; each run of digits read from there is
// tried, so a literal digit after the number cannot hide a match.
std::optional<int> frame_named(const std::string& pattern, const std::string& name) {
  const std::string one = frame_file_name(pattern, 1), minus_one = frame_file_name(pattern, -1);
  size_t start = 0;
  while (start < one.size() && start < minus_one.size() && one[start] == minus_one[start]) ++start;
  if (name.compare(0, start, one, 0, start) != 0) return std::nullopt;
  size_t end = start + (start < name.size() && name[start] == '-' ? 1 : 0);
  const size_t first_digit = end;
  while (end < name.size() && end - first_digit < 11 &&
         std::isdigit(static_cast<unsigned char>(name[end])))
    ++end;
  for (size_t last = first_digit + 1; last <= end; ++last) {
    const long long frame = std::stoll(name.substr(start, last - start));
    if (frame < INT_MIN || frame > INT_MAX) break;
    if (frame_file_name(pattern, static_cast<int>(frame)) == name) return static_cast<int>(frame);
  }
  return std::nullopt;
}

std::string frame_text(double frame) {
  const long long whole = static_cast<long long>(frame);
  return static_cast<double>(whole) == frame ? std::to_string(whole) : std::to_string(frame);
}

}  // namespace

std::string file_identity(const std::string& path) {
  // Absolute first: a relative name none of whose folders exists would
  // stay relative. No name is the working folder (the folder of a file
  // named without one).
  const fs::path absolute = fs::absolute(path.empty() ? "." : path);
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal().string() : resolved.string();
}

std::optional<std::string> reader_of(const Graph& graph, const std::string& path,
                                     const std::vector<double>& frames) {
  const std::string identity = file_identity(path);
  const fs::path target(identity);
  for (const auto& node : graph.nodes()) {
    const auto* read = dynamic_cast<const ReadOp*>(node->op());
    if (!read) continue;
    const std::string whose = "node " + node->name() + " reads";
    if (!has_frame_number(read->file)) {
      if (file_identity(read->file_for_frame(1)) == identity) return "the image that " + whose;
      continue;
    }
    for (const double frame : frames)
      if (file_identity(read->file_for_frame(frame)) == identity)
        return "frame " + frame_text(frame) + " of the sequence " + read->file + " that " + whose;
    // Any other frame of the sequence, when the frame number is in the file
    // name and not in a folder's.
    const fs::path pattern(file_in_folder(read->folder, read->file));
    if (has_frame_number(pattern.parent_path().string()) ||
        file_identity(pattern.parent_path().string()) != target.parent_path().string())
      continue;
    if (const auto frame = frame_named(pattern.filename().string(), target.filename().string()))
      return "frame " + std::to_string(*frame) + " of the sequence " + read->file + " that " +
             whose;
  }
  return std::nullopt;
}

}  // namespace morvane
