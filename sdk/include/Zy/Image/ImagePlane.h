// SPDX-License-Identifier: Apache-2.0
// A rectangle of float pixels for a set of channels, held in memory: what a
// render produces and what samples read. Pixels are interleaved: the values of
// one pixel lie together, its channels in ascending order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Box.h"
#include "ChannelSet.h"

namespace Zy::Image {

class Row;

class ImagePlane {
 public:
  ImagePlane() = default;
  // Zero-filled; throws std::bad_alloc when the plane does not fit in memory.
  ImagePlane(const Box& box, const ChannelSet& channels);

  const Box& box() const { return box_; }
  const ChannelSet& channels() const { return channels_; }
  int channel_count() const { return count_; }
  // Where channel z lies among a pixel's values, or -1 when the plane lacks it.
  int index(Channel z) const { return z > Chan_Black && z <= Chan_Last ? index_[z] : -1; }

  // The channel_count() values of pixel (x, y), which must lie in box().
  const float* pixel(int x, int y) const { return data_.data() + offset(x, y); }
  float* writable_pixel(int x, int y) { return data_.data() + offset(x, y); }
  // Value of channel z at (x, y): 0 outside the box and for absent channels.
  float at(int x, int y, Channel z) const;

  // Copies the plane's channels of `row` for columns x <= X < r (clipped to
  // the box) into row y; rows outside the box are ignored.
  void write_row(int y, int x, int r, const Row& row);
  // Fills `row` for x <= X < r with `channels`: the plane's values, 0 outside.
  void read_row(int y, int x, int r, const ChannelSet& channels, Row& row) const;

 private:
  size_t offset(int x, int y) const {
    return (static_cast<size_t>(y - box_.y()) * static_cast<size_t>(box_.w()) +
            static_cast<size_t>(x - box_.x())) *
           static_cast<size_t>(count_);
  }

  Box box_;
  ChannelSet channels_;
  int count_ = 0;
  std::array<int8_t, Chan_Last + 1> index_{};
  std::vector<float> data_;
};

}  // namespace Zy::Image
