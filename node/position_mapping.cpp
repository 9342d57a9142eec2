// SPDX-License-Identifier: Apache-2.0
// The node's positions mapped as its output mode renders them: through the
// same warps, at the same amounts, with the same mask.
#include <algorithm>

#include "node/morvane_iop.h"
#include "warp/warp_field.h"

namespace Zarn::Morvane {

const WarpGeo* MorvaneIop::shown_warp(int input) const {
  const WarpGeo* child = dst_warp ? &dst_warp->warp_geo : nullptr;
  switch (showwhat) {
    case Show_SrcWarp:
      return input == 0 ? &warp_geo : nullptr;
    case Show_DstWarp:
      return input == 1 ? child : nullptr;
    case Show_Blend:
      // As _validate and fill_row: the source warp below 1, the child above 0.
      if (input == 0 && blend < 1) return &warp_geo;
      if (input == 1 && blend > 0) return child;
      return nullptr;
    default:
      return nullptr;
  }
}

bool MorvaneIop::shows_unwarped(int input) const {
  return (showwhat == Show_Src && input == 0) || (showwhat == Show_Dst && input == 1);
}

bool MorvaneIop::prepare_position_map(int input) {
  validate(true);
  return shown_warp(input) != nullptr || shows_unwarped(input);
}

void MorvaneIop::map_positions(int input, const double* xy, double* out, size_t count) const {
  const WarpGeo* shown = shown_warp(input);
  if (!shown) {
    std::copy(xy, xy + 2 * count, out);
    return;
  }
  // Mapping reads the warp alone, as the row threads do.
  WarpGeo& geo = const_cast<WarpGeo&>(*shown);
  size_t k = 0;
  for (; k + 1 < count; k += 2) {
    const auto m = map_point_pair(geo, xy[2 * k], xy[2 * k + 1], xy[2 * k + 2], xy[2 * k + 3]);
    out[2 * k] = m[0].x, out[2 * k + 1] = m[0].y;
    out[2 * k + 2] = m[1].x, out[2 * k + 3] = m[1].y;
  }
  if (k < count) {
    const MappedPoint m = map_point(geo, xy[2 * k], xy[2 * k + 1]);
    out[2 * k] = m.x, out[2 * k + 1] = m.y;
  }
}

}  // namespace Zarn::Morvane
