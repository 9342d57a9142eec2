// Validation and input requests of the warping operator.
#include "node/morvane_math.h"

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

void MorvaneMath::grow_box_from_curves() {
  const StrokeSet* curves = warp_geo.dst_curves;
  if (!curves) return;
  for (const Stroke& curve : curves->curves) {
    const size_t n = curve.points.size();
    if (n > 0) {
      float min_x = curve.points[0].x, max_x = min_x;
      float min_y = curve.points[0].y, max_y = min_y;
      auto include = [&](float x, float y) {
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
      };
      for (size_t j = 0; j < n; ++j) {
        const ControlPoint& p = curve.points[j];
        include(p.x, p.y);
        if (j > 0 || curve.closed()) include(p.x + p.in_dx, p.y + p.in_dy);
        if (j + 1 < n || curve.closed()) include(p.x + p.out_dx, p.y + p.out_dy);
      }
      info_.box.merge(static_cast<int>(std::floor(min_x)), static_cast<int>(std::floor(min_y)),
                      static_cast<int>(std::floor(max_x)) + 1,
                      static_cast<int>(std::floor(max_y)) + 1);
    }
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
