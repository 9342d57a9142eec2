// SPDX-License-Identifier: Apache-2.0
// 64-bit content hash that the host uses to decide what to recompute.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zy::Image {

// Keeps a running 64-bit state; the typed overloads pass their value's raw bytes to the
// pointer-and-size append, so 0.0f and -0.0f feed in different bytes.
class Hash {
 public:
  void reset() { value_ = kInitial; }
  void append(const void* data, size_t size);
  void append(int value) { append(&value, sizeof value); }
  void append(unsigned value) { append(&value, sizeof value); }
  void append(float value) { append(&value, sizeof value); }
  void append(double value) { append(&value, sizeof value); }
  void append(bool value) {
    // One byte, 1 or 0, whatever size bool has on the platform.
    const unsigned char byte = value ? 1 : 0;
    append(&byte, 1);
  }
  // Feeds in the other hash's 8-byte result, so even a freshly reset one contributes kInitial.
  void append(const Hash& other) { append(other.value_); }
  void append(uint64_t value) { append(&value, sizeof value); }

  uint64_t value() const { return value_; }
  bool operator==(const Hash& o) const { return value_ == o.value_; }
  bool operator!=(const Hash& o) const { return value_ != o.value_; }

 private:
  static constexpr uint64_t kInitial = 0x9e3779b97f4a7c15ull;
  uint64_t value_ = kInitial;
};

}  // namespace Zy::Image
