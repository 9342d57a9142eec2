// SPDX-License-Identifier: Apache-2.0
// Chunks of a frame range and lists of numbers.
#include "farm_chunks.h"

#include <algorithm>
#include <stdexcept>

namespace morvane {

std::vector<FrameRange> split_into_chunks(const FrameRange& range, int size) {
  if (size < 1) throw std::invalid_argument("A chunk must hold at least one frame.");
  std::vector<FrameRange> chunks;
  // In 64 bits, so that a range ending near INT_MAX does not overflow.
  for (long long first = range.first; first <= range.last; first += size) {
    const long long last = std::min<long long>(first + size - 1, range.last);
    chunks.push_back({static_cast<int>(first), static_cast<int>(last)});
  }
  return chunks;
}

std::string runs_text(const std::vector<int>& increasing, const std::string& separator) {
  std::string text;
  for (size_t i = 0; i < increasing.size();) {
    size_t end = i;
    while (end + 1 < increasing.size() && increasing[end + 1] == increasing[end] + 1) ++end;
    if (!text.empty()) text += separator;
    text += std::to_string(increasing[i]);
    if (end > i) text += "-" + std::to_string(increasing[end]);
    i = end + 1;
  }
  return text;
}

}  // namespace morvane
