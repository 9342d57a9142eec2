// SPDX-License-Identifier: Apache-2.0
// A position or an offset in pixels, in double precision: what the tracker
// computes with between the curves' floats and OpenCV's.
#pragma once

#include <cmath>

namespace Zarn::Morvane {

struct Point2 {
  double x = 0.0;
  double y = 0.0;
};

inline Point2 operator+(Point2 a, Point2 b) {
  return {a.x + b.x, a.y + b.y};
}
inline Point2 operator-(Point2 a, Point2 b) {
  return {a.x - b.x, a.y - b.y};
}
inline Point2 operator*(Point2 a, double s) {
  return {a.x * s, a.y * s};
}
inline Point2 operator*(double s, Point2 a) {
  return a * s;
}
inline double distance(Point2 a, Point2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace Zarn::Morvane
