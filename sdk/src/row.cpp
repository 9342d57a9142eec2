// SPDX-License-Identifier: Apache-2.0
// Row storage: one float array per channel, made on first use.
#include "Zy/Image/Row.h"

#include <algorithm>

namespace Zy::Image {

// Hands out channel pointers shifted back by x_, so callers index with absolute x (with x_ = 10,
// element 10 is the array's first), while channels never written share one array of zeros when
// read.
Row::Row(int x, int r) : x_(x), r_(std::max(x, r)) {}

float* Row::writable(Channel z) {
  auto& slot = storage_.at(static_cast<size_t>(z));
  if (!slot) slot = std::make_unique<float[]>(static_cast<size_t>(r_ - x_ + 1));  // zero-filled
  return slot.get() - x_;
}

const float* Row::operator[](Channel z) const {
  const auto& slot = storage_.at(static_cast<size_t>(z));
  if (slot) return slot.get() - x_;
  if (!zeros_) zeros_ = std::make_unique<float[]>(static_cast<size_t>(r_ - x_ + 1));
  return zeros_.get() - x_;
}

void Row::erase(const ChannelSet& channels, int x, int r) {
  x = std::max(x, x_);
  r = std::min(r, r_);
  // A span clipped to nothing returns before writable() would make arrays.
  if (r <= x) return;
  for (Channel z : channels) std::fill(writable(z) + x, writable(z) + r, 0.0f);
}

}  // namespace Zy::Image
