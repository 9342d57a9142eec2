// SPDX-License-Identifier: Apache-2.0
// The handle indices the curve knob registers and its callbacks decode: one
// int per point or tangent end (curve in the top bits, point, part in the low
// three bits) and another layout for segments.
#pragma once

namespace Zarn::Morvane {

// Parts of a point handle index.
enum PointPart : int {
  kPointPart = 0,          // the point itself
  kSmoothedPointPart = 1,  // the point, then first-points smoothing of its curve
  kOutTangentPart = 3,     // end of the outgoing tangent
  kInTangentPart = 4,      // end of the incoming tangent
};

// Computed unsigned so that a large curve number wraps instead of overflowing.
constexpr int point_handle(int curve, int point, int part = kPointPart) {
  return static_cast<int>((static_cast<unsigned>(curve) << 19) + static_cast<unsigned>(point) * 8u +
                          static_cast<unsigned>(part));
}
constexpr int segment_handle(int curve, int segment) {
  return static_cast<int>((static_cast<unsigned>(curve) << 16) + static_cast<unsigned>(segment));
}

struct PointHandle {
  int curve;
  int point;
  int part;
};
constexpr PointHandle decode_point_handle(int index) {
  return {index >> 19, (index >> 3) & 0xffff, index & 7};
}

struct SegmentHandle {
  int curve;
  int segment;
};
constexpr SegmentHandle decode_segment_handle(int index) {
  return {index >> 16, index & 0xffff};
}

}  // namespace Zarn::Morvane
