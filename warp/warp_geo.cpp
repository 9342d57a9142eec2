// The warp's geometry operator: construction and the geometry hashes.
#include "warp/warp_geo.h"

#include "Zy/Image/Format.h"
#include "Zy/Image/Iop.h"
#include "node/morvane_math.h"

namespace Zarn::Morvane {

using namespace Zy::Image;

WarpGeo::WarpGeo(Node* node, MorvaneMath* owner_op) : NullGeo(node), owner(owner_op) {}

WarpGeo::~WarpGeo() = default;

void WarpGeo::hash_geometry() {
  geo_hash[Group_Primitives].append(render_res);

  Hash& points = geo_hash[Group_Points];
  owner->full_size_format().append(points);
  for (const StrokeSet* set : {src_curves, dst_curves}) {
    if (!set) continue;
    for (const Stroke& curve : set->curves) {
      points.append(curve.flags);
      if (!curve.points.empty())
        points.append(curve.points.data(), curve.points.size() * sizeof(ControlPoint));
    }
  }
  points.append(warp_amount);
  points.append(first_is_mask);
  points.append(reverse);
  points.append(curve_res);
}

void WarpGeo::build_geometry(Scene*, GeometryList&) {}

}  // namespace Zarn::Morvane
