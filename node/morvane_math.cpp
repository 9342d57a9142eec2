// SPDX-License-Identifier: Apache-2.0
// Validation and input requests of the warping operator.
#include "node/morvane_math.h"

#include <algorithm>
#include <cmath>

#include "Zy/Image/Box.h"

namespace Zarn::Morvane {

using namespace Zy::Image;

MorvaneMath::MorvaneMath(Node* node) : Render(node), warp_geo(node, this) {}

MorvaneMath::~MorvaneMath() = default;

void MorvaneMath::_validate(bool for_real) {
  warp_geo.invalidate();  // re-hash the warp's inputs; rebuild what changed
  Render::_validate(for_real);
  copy_info();
  grow_box_from_curves();
}

namespace {

// Box edges stay within half the int range, so the box's width and height
// are representable even for a curve point far outside any image.
constexpr float kBoxLimit = static_cast<float>(1 << 30);

int box_floor(float v) {
  return static_cast<int>(std::floor(std::clamp(v, -kBoxLimit, kBoxLimit)));
}

}  // namespace

void MorvaneMath::grow_box_from_curves() {
  const StrokeSet* curves = warp_geo.dst_curves;
  if (!curves) return;
  for (const Stroke& curve : curves->curves) {
    const size_t n = curve.points.size();
    // A position that is not finite (script text can hold "nan" or "inf")
    // bounds nothing; it is left out rather than turned into a box edge.
    bool any = false;
    float min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    auto include = [&](float x, float y) {
      if (!std::isfinite(x) || !std::isfinite(y)) return;
      if (!any) {
        min_x = max_x = x, min_y = max_y = y, any = true;
        return;
      }
      min_x = std::min(min_x, x), max_x = std::max(max_x, x);
      min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    };
    for (size_t j = 0; j < n; ++j) {
      const ControlPoint& p = curve.points[j];
      include(p.x, p.y);
      if (j > 0 || curve.closed()) include(p.x + p.in_dx, p.y + p.in_dy);
      if (j + 1 < n || curve.closed()) include(p.x + p.out_dx, p.y + p.out_dy);
    }
    if (any)
      info_.box.merge(box_floor(min_x), box_floor(min_y), box_floor(max_x) + 1,
                      box_floor(max_y) + 1);
    if (warp_geo.first_is_mask) break;  // only the mask outline bounds the warp
  }
}

void MorvaneMath::_request_region(int x, int y, int r, int t, const ChannelSet& channels,
                                  int count) {
  Iop* in = input(0);
  if (!in) return;
  // A warp can fetch from anywhere, so it needs the whole input.
  if (warp_geo.warp_amount != 0.0)
    in->request(channels, count);
  else
    in->request(x, y, r, t, channels, count);
}

}  // namespace Zarn::Morvane
