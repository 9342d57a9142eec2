// SPDX-License-Identifier: Apache-2.0
// One row span of an image: float values for columns x <= X < r, per channel.
// Channel pointers are indexed by absolute column, so row[z][X] is pixel X.
#pragma once

#include <array>
#include <memory>

#include "ChannelSet.h"

namespace Zy::Image {

class Row {
 public:
  Row(int x, int r);
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;

  int x() const { return x_; }
  int r() const { return r_; }

  // Storage for channel z, allocated (zero-filled) on first use.
  float* writable(Channel z);
  // Read access; a channel never written reads as zeros.
  const float* operator[](Channel z) const;

  // Sets channels in `channels` to 0 for columns x <= X < r.
  void erase(const ChannelSet& channels, int x, int r);
  void erase(const ChannelSet& channels) { erase(channels, x_, r_); }

 private:
  int x_, r_;
  std::array<std::unique_ptr<float[]>, Chan_Last + 1> storage_;
  mutable std::unique_ptr<float[]> zeros_;  // shared by the channels never written
};

}  // namespace Zy::Image
