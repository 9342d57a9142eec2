// SPDX-License-Identifier: Apache-2.0
// Frame ranges as a render farm's scheduler hands them out.
#include "frame_range.h"

#include <charconv>
#include <regex>

namespace morvane {

namespace {

// The frame number `digits` ("-12", "0005"), or none when it lies beyond
// kMaxFrame either way (however many digits it has).
std::optional<int> frame_number(const std::string& digits) {
  long long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > kMaxFrame ||
      value < -kMaxFrame)
    return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

FrameRange parse_frame_range(const std::string& text) {
  static const std::regex form(R"((-?\d+)(?:-(-?\d+))?)");
  std::smatch match;
  if (!std::regex_match(text, match, form))
    throw std::invalid_argument("The frame range '" + text +
                                "' is not of the form A-B or A (whole frame numbers).");
  std::optional<int> ends[2];
  for (int i = 0; i < 2; ++i) {
    if (!match[i + 1].matched) continue;
    ends[i] = frame_number(match[i + 1]);
    if (!ends[i])
      throw std::invalid_argument("The frame range '" + text + "' names frame " +
                                  match[i + 1].str() + ", beyond the frames " +
                                  std::to_string(-kMaxFrame) + " to " + std::to_string(kMaxFrame) +
                                  " that a range may hold.");
  }
  FrameRange range;
  range.first = *ends[0];
  range.last = ends[1] ? *ends[1] : range.first;
  if (range.last < range.first)
    throw std::invalid_argument("The frame range '" + text + "' ends before it begins.");
  return range;
}

}  // namespace morvane
