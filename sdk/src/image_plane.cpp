// SPDX-License-Identifier: Apache-2.0
// In-memory image planes: storage, per-pixel access and row transfer.
#include "Zy/Image/ImagePlane.h"

#include <algorithm>

#include "Zy/Image/Row.h"

namespace Zy::Image {

// Keeps the channels of each pixel side by side in one float array that starts as zeros. index_
// gives a channel's place within the pixel, or -1 when the plane lacks it. Reads and writes are
// clipped to the box: outside it, writes are dropped and reads give 0.
ImagePlane::ImagePlane(const Box& box, const ChannelSet& channels)
    : box_(box.empty() ? Box() : box), channels_(channels), count_(channels.size()) {
  index_.fill(-1);
  int i = 0;
  for (Channel z : channels_) index_[z] = static_cast<int8_t>(i++);
  data_.assign(
      static_cast<size_t>(box_.w()) * static_cast<size_t>(box_.h()) * static_cast<size_t>(count_),
      0.0f);
}

float ImagePlane::at(int x, int y, Channel z) const {
  const int i = index(z);
  if (i < 0 || !box_.contains(x, y)) return 0.0f;
  return pixel(x, y)[i];
}

void ImagePlane::write_row(int y, int x, int r, const Row& row) {
  if (y < box_.y() || y >= box_.t()) return;
  x = std::max(x, box_.x());
  r = std::min(r, box_.r());
  if (x >= r) return;
  for (Channel z : channels_) {
    const float* in = row[z];
    // Steps by count_ to stay on one channel: with three channels, neighbouring columns lie three
    // floats apart.
    float* out = writable_pixel(x, y) + index_[z];
    for (int X = x; X < r; ++X, out += count_) *out = in[X];
  }
}

void ImagePlane::read_row(int y, int x, int r, const ChannelSet& channels, Row& row) const {
  // Cleared first, so that the early returns and skipped channels below leave zeros.
  row.erase(channels, x, r);
  if (y < box_.y() || y >= box_.t()) return;
  const int from = std::max(x, box_.x()), to = std::min(r, box_.r());
  if (from >= to) return;
  for (Channel z : channels) {
    const int i = index(z);
    if (i < 0) continue;
    float* out = row.writable(z);
    const float* in = pixel(from, y) + i;
    for (int X = from; X < to; ++X, in += count_) out[X] = *in;
  }
}

}  // namespace Zy::Image
