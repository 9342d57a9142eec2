// SPDX-License-Identifier: Apache-2.0
// One filtered sample: a value per channel of a set, and the ratchet that
// collects what a run of samples read.
#pragma once

#include <array>

#include "Box.h"
#include "ChannelSet.h"

namespace Zy::Image {

// Collects the input area that a run of samples read (the pixels given a
// non-zero weight), so a caller can learn how much of its request it used.
class InterestRatchet {
 public:
  void touch(const Box& cells) {
    area_.merge(cells);
    ++samples_;
  }
  const Box& area() const { return area_; }
  int samples() const { return samples_; }

 private:
  Box area_;
  int samples_ = 0;
};

class Pixel {
 public:
  explicit Pixel(const ChannelSet& channels) : channels_(channels) {}

  const ChannelSet& channels() const { return channels_; }
  float& operator[](Channel z) { return values_.at(static_cast<size_t>(z)); }
  float operator[](Channel z) const { return values_.at(static_cast<size_t>(z)); }
  void erase() { values_.fill(0.0f); }

  // Told of every sample taken into this pixel, when set.
  InterestRatchet* interest_ratchet = nullptr;

 private:
  ChannelSet channels_;
  std::array<float, Chan_Last + 1> values_{};
};

}  // namespace Zy::Image
