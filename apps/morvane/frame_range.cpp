// SPDX-License-Identifier: Apache-2.0
// Frame ranges as a render farm's scheduler hands them out.
#include "frame_range.h"

#include <regex>

namespace morvane {

FrameRange parse_frame_range(const std::string& text) {
  static const std::regex form(R"((-?\d{1,9})(?:-(-?\d{1,9}))?)");
  std::smatch match;
  if (!std::regex_match(text, match, form))
    throw std::invalid_argument("The frame range '" + text +
                                "' is not of the form A-B or A (whole frame numbers).");
  FrameRange range;
  range.first = std::stoi(match[1]);
  range.last = match[2].matched ? std::stoi(match[2]) : range.first;
  if (range.last < range.first)
    throw std::invalid_argument("The frame range '" + text + "' ends before it begins.");
  return range;
}

}  // namespace morvane
