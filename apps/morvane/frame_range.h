// SPDX-License-Identifier: Apache-2.0
// The frame range of a render: "A-B" or a single frame "A".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace morvane {

struct FrameRange {
  int first = 1;
  int last = 1;
  int64_t count() const { return int64_t{last} - first + 1; }
};

// Reads "A-B" (A <= B) or "A"; frames may be negative ("-3--1"). Throws
// std::invalid_argument with a sentence naming the text.
FrameRange parse_frame_range(const std::string& text);

}  // namespace morvane
