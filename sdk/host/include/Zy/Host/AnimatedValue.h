// SPDX-License-Identifier: Apache-2.0
// One numeric value of a host knob: a constant, or keys over frames that are
// linear between two keys and held before the first and after the last.
#pragma once

#include <vector>

#include "Zy/Host/ApiNames.h"

namespace Zy::Host {

struct ValueKey {
  double frame;
  double value;
  bool operator==(const ValueKey& o) const { return frame == o.frame && value == o.value; }
};

class AnimatedValue {
 public:
  explicit AnimatedValue(double constant = 0.0) : constant_(constant) {}

  // The value at `frame`; a NaN frame gives the first key's value.
  double at(double frame) const;

  bool animated() const { return !keys_.empty(); }
  double constant() const { return constant_; }
  // Keys in ascending frame order, no two at the same frame.
  const std::vector<ValueKey>& keys() const { return keys_; }

  void set_constant(double value) { constant_ = value, keys_.clear(); }
  // Takes keys in ascending frame order with distinct frames (the caller checks).
  void set_keys(std::vector<ValueKey> keys) { keys_ = std::move(keys); }

  bool operator==(const AnimatedValue& o) const {
    return keys_ == o.keys_ && (animated() || constant_ == o.constant_);
  }
  bool operator!=(const AnimatedValue& o) const { return !(*this == o); }

 private:
  double constant_;
  std::vector<ValueKey> keys_;
};

}  // namespace Zy::Host
