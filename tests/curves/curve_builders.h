// SPDX-License-Identifier: Apache-2.0
// Small builders for curve test data. Every coordinate encodes where it came
// from, so a wrong value says which curve, point and field it was taken from.
#pragma once

#include "curves/curve_types.h"

namespace Zarn::Morvane::testing {

// Point j of curve i with field f (0..5) = base + 100 i + 10 j + f.
inline ControlPoint tagged_point(float base, int i, int j, int flags = 0) {
  const float v = base + 100.0f * static_cast<float>(i) + 10.0f * static_cast<float>(j);
  return ControlPoint{v, v + 1, v + 2, v + 3, v + 4, v + 5, flags};
}

// `curves` curves of `points` tagged points each; curve i has flags i.
inline StrokeSet tagged_set(float base, int curves, int points) {
  StrokeSet set;
  resize_curves(set, static_cast<size_t>(curves));
  for (int i = 0; i < curves; ++i) {
    Stroke& curve = set.curves[static_cast<size_t>(i)];
    curve.flags = i;
    for (int j = 0; j < points; ++j) curve.points.push_back(tagged_point(base, i, j, 1000 + j));
  }
  return set;
}

inline bool same_point(const ControlPoint& a, const ControlPoint& b) {
  return a.x == b.x && a.y == b.y && a.in_dx == b.in_dx && a.in_dy == b.in_dy &&
         a.out_dx == b.out_dx && a.out_dy == b.out_dy && a.flags == b.flags;
}

// Same curves, flags and points (the colour is not compared).
inline bool same_curves(const StrokeSet& a, const StrokeSet& b) {
  if (a.curves.size() != b.curves.size()) return false;
  for (size_t i = 0; i < a.curves.size(); ++i) {
    const Stroke& ca = a.curves[i];
    const Stroke& cb = b.curves[i];
    if (ca.flags != cb.flags || ca.points.size() != cb.points.size()) return false;
    for (size_t j = 0; j < ca.points.size(); ++j) {
      if (!same_point(ca.points[j], cb.points[j])) return false;
    }
  }
  return true;
}

}  // namespace Zarn::Morvane::testing
