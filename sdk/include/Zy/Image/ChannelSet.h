// SPDX-License-Identifier: Apache-2.0
// Image channels and sets of them. Channels are small positive numbers;
// iteration visits a set's channels in ascending order.
#pragma once

#include <cstdint>

namespace Zy::Image {

// Keeps a set of channels in one 32-bit word, channel n at bit n, so that joining and intersecting
// sets are single bit operations. Bit 0 stays clear in every set, because Chan_Black means no
// channel: insert() ignores it and from_bits() masks it off.
enum Channel : int {
  Chan_Black = 0,  // no channel
  Chan_Red = 1,
  Chan_Green = 2,
  Chan_Blue = 3,
  Chan_Alpha = 4,
  Chan_Last = 31,
};

class ChannelSet {
 public:
  ChannelSet() = default;
  ChannelSet(Channel z) { insert(z); }  // NOLINT(google-explicit-constructor): a channel is a set
  static ChannelSet from_bits(uint32_t bits) {
    ChannelSet s;
    s.bits_ = bits & ~1u;
    return s;
  }

  // Numbers outside 1 to 31 are ignored, which also keeps the shift below the word's width.
  void insert(Channel z) {
    if (z > Chan_Black && z <= Chan_Last) bits_ |= 1u << z;
  }
  void erase(Channel z) {
    if (z > Chan_Black && z <= Chan_Last) bits_ &= ~(1u << z);
  }
  bool contains(Channel z) const { return z > Chan_Black && z <= Chan_Last && (bits_ >> z) & 1u; }
  bool empty() const { return bits_ == 0; }
  int size() const { return __builtin_popcount(bits_); }
  uint32_t bits() const { return bits_; }

  ChannelSet& operator+=(const ChannelSet& o) {
    bits_ |= o.bits_;
    return *this;
  }
  ChannelSet operator+(const ChannelSet& o) const { return from_bits(bits_ | o.bits_); }
  ChannelSet operator&(const ChannelSet& o) const { return from_bits(bits_ & o.bits_); }
  bool operator==(const ChannelSet& o) const { return bits_ == o.bits_; }
  bool operator!=(const ChannelSet& o) const { return bits_ != o.bits_; }

  // Works on its own copy of the bits, so changing the set during a loop does not affect the loop.
  class iterator {
   public:
    explicit iterator(uint32_t rest) : rest_(rest) {}
    // The lowest set bit is the channel number. The count is undefined for zero, so end() must not
    // be dereferenced.
    Channel operator*() const { return static_cast<Channel>(__builtin_ctz(rest_)); }
    iterator& operator++() {
      // Clears the lowest set bit: Mask_RGB goes 14, 12, 8, 0, and 0 equals end().
      rest_ &= rest_ - 1;
      return *this;
    }
    bool operator!=(const iterator& o) const { return rest_ != o.rest_; }

   private:
    uint32_t rest_;
  };
  iterator begin() const { return iterator(bits_); }
  iterator end() const { return iterator(0); }

 private:
  uint32_t bits_ = 0;
};

inline const ChannelSet Mask_None;
inline const ChannelSet Mask_RGB =
    ChannelSet::from_bits((1u << Chan_Red) | (1u << Chan_Green) | (1u << Chan_Blue));
// Needs Mask_RGB initialised first, so it must stay below it.
inline const ChannelSet Mask_RGBA = Mask_RGB + ChannelSet(Chan_Alpha);

}  // namespace Zy::Image
