// SPDX-License-Identifier: Apache-2.0
// The frame range of a render: "A-B" or a single frame "A".
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace morvane {

// The largest frame number a range may hold, either way: nine digits, so
// that a frame, its successor and a range's count never overflow an int.
constexpr int kMaxFrame = 999999999;

struct FrameRange {
  int first = 1;
  int last = 1;
  int64_t count() const { return int64_t{last} - first + 1; }
};

// Reads "A-B" (A <= B) or "A"; frames may be negative ("-3--1") and lie
// within kMaxFrame either way. Throws std::invalid_argument with a sentence
// naming the text and, for a frame out of range, the frames allowed.
FrameRange parse_frame_range(const std::string& text);

}  // namespace morvane
