// SPDX-License-Identifier: Apache-2.0
// The curve data shared by every part of the node: Bezier control points,
// curves made of them, the curves of one shape at one time, and the keyshapes
// of one curve knob. Plain value types over contiguous arrays.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Zy::Image {
class Hash;
}

namespace Zarn::Morvane {

// One Bezier control point. The tangents are offsets from the position: the
// segment from P to Q has the control points P, P + P.out, Q + Q.in, Q.
// Script text and the knob hash take the raw bytes of whole points, so the
// field order and widths are part of the saved format.
struct ControlPoint {
  float x = 0.0f;
  float y = 0.0f;
  float in_dx = 0.0f;
  float in_dy = 0.0f;
  float out_dx = 0.0f;
  float out_dy = 0.0f;
  int32_t flags = 0;  // travels with the point; never interpreted
};
static_assert(sizeof(ControlPoint) == 28, "ControlPoint must be seven packed 4-byte fields");

constexpr int32_t kStrokeClosed = 1;  // bit 0 of Stroke::flags

struct Stroke {
  int32_t flags = 0;  // bit 0: closed; other bits are kept but not interpreted
  std::vector<ControlPoint> points;

  bool closed() const { return (flags & kStrokeClosed) != 0; }
};

constexpr uint32_t kDefaultColour = 0xcccccc00;
constexpr uint32_t kSourceColour = 0xffaaaa00;
constexpr uint32_t kDestinationColour = 0xaaaaff00;
constexpr uint32_t kMaskColour = 0xaaffaa00;

constexpr size_t kReservedCurves = 20;
constexpr size_t kReservedPoints = 30;

// The ordered curves of one shape at one time; the index is the curve's identity.
struct StrokeSet {
  std::vector<Stroke> curves;
  uint32_t colour = kDefaultColour;  // packed colour, red in the top byte

  StrokeSet() { curves.reserve(kReservedCurves); }
};

// Frame to keyshape, ascending by the frame's `<`; one heap set per key.
using KeyshapeTable = std::map<double, std::unique_ptr<StrokeSet>>;

// Destroys the curves from index n on, or appends open, empty curves up to n.
// The colour is untouched.
void resize_curves(StrokeSet& set, size_t n);

// The target takes the source's curves (points and flags); its colour stays.
void copy_curves(StrokeSet& target, const StrokeSet& source);

// Appends the curves' flags and points to `hash` (not the colour, which
// changes no result): the one way the knob and the warp hash curves.
void hash_curves(Zy::Image::Hash& hash, const StrokeSet& set);

}  // namespace Zarn::Morvane
