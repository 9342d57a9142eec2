// SPDX-License-Identifier: Apache-2.0
// The whole frame a frame time stands for, one rule for keys, knobs and file
// names: the nearest whole frame, halves rounding up (floor(frame + 0.5)),
// saturated to int since script text can hold any double; NaN stands for
// frame 0.
#pragma once

#include <climits>
#include <cmath>

namespace Zy::Image {

inline int rounded_frame(double frame) {
  if (std::isnan(frame)) return 0;
  const double rounded = std::floor(frame + 0.5);
  if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(rounded);
}

}  // namespace Zy::Image
