// SPDX-License-Identifier: Apache-2.0
// The warp's geometry operator: the geometry hashes, and the build that
// refits the warp and lays the preview mesh with texture coordinates that
// show it.
#include "warp/warp_geo.h"

#include <stdexcept>
#include <string>

#include "Zy/Image/Format.h"
#include "Zy/Image/GeometryList.h"
#include "Zy/Image/Iop.h"
#include "Zy/Image/Mesh.h"
#include "Zy/Image/Render.h"
#include "warp/warp_field.h"

namespace Zarn::Morvane {

using namespace Zy::Image;

WarpGeo::WarpGeo(Node* node, Render* owner_op) : NullGeo(node), owner(owner_op) {}

WarpGeo::~WarpGeo() = default;

void WarpGeo::hash_geometry() {
  geo_hash[Group_Primitives].append(render_res);

  Hash& points = geo_hash[Group_Points];
  owner->full_size_format().append(points);
  for (const StrokeSet* set : {src_curves, dst_curves})
    if (set) hash_curves(points, *set);
  points.append(warp_amount);
  points.append(first_is_mask);
  points.append(reverse);
  points.append(curve_res);
}

// The mesh spans 0..W and 0..H of the full-size format, both ends included,
// in render_res x render_res points. A render_res of 1 makes one point at the
// origin (there is no spacing to divide by) and 0 or less a mesh without
// points, so no point is ever left unwritten. A zero width or height gives
// texture coordinate 0 on that axis instead of a division by zero.
//
// The mesh is laid only while a viewer shows the preview: a render without
// one needs the fit alone, whatever render_res is.
void WarpGeo::build_geometry(Scene*, GeometryList& out) {
  if (rebuild_flags() & Mask_Primitives) {
    out.delete_objects();
    mesh = nullptr;
    if (preview_shown()) {
      if (render_res > kMaxRenderRes)
        throw std::length_error("The preview resolution (knob renderres) of " +
                                std::to_string(render_res) +
                                " points a side is above the limit of " +
                                std::to_string(kMaxRenderRes) + "; lower renderres.");
      out.add_object(0);
      mesh = new Mesh(render_res, render_res, false, false, Subdivide_Triangles);
      out.add_primitive(0, mesh);  // owned by the list from here on, even if a step below throws
      mesh->add_points(out.writable_points(0), 0);
      Attribute* uv = out.writable_attribute(0, Group_Points, "uv", Attrib_Vector4);
      mesh->create_point_uvs(uv, 1.0f, 1.0f);
    }
    set_rebuild(Mask_Points);
  }

  if (rebuild_flags() & Mask_Points) build_correspondences(*this);
  if ((rebuild_flags() & Mask_Points) && mesh) {
    PointList& points = *out.writable_points(0);
    Attribute& uv = *out.writable_attribute(0, Group_Points, "uv", Attrib_Vector4);
    const int n = render_res;
    const Format& full = owner->full_size_format();
    const float W = static_cast<float>(full.width()), H = static_cast<float>(full.height());
    const Vector2 scale = owner->outputContext().proxy_scale();
    const Vector2 offset = owner->outputContext().proxy_offset();
    const float spacing = n > 1 ? static_cast<float>(n - 1) : 1.0f;
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const float D = static_cast<float>(i) * W / spacing;
        const float E = static_cast<float>(j) * H / spacing;
        const size_t k = static_cast<size_t>(j) * static_cast<size_t>(mesh->points_per_row()) +
                         static_cast<size_t>(i);
        points[k].x = D * scale.x + offset.x;
        points[k].y = E * scale.y + offset.y;
        // Outside the mask map_point returns the position itself, so this is
        // (D / W, E / H) there, rounded alike.
        const MappedPoint m = map_point(*this, D, E);
        float* texture = uv.element(static_cast<int>(k));
        texture[0] = W > 0 ? static_cast<float>(m.x / W) : 0.0f;
        texture[1] = H > 0 ? static_cast<float>(m.y / H) : 0.0f;
      }
    }
  }

  if (out.objects() > 0) {
    GeoInfo& object = out.object(0);
    object.matrix = Matrix4::identity();
    object.material = owner;  // the preview is textured by the image it warps
    object.display_mode = object.render_mode = Display_Textured;
    object.selected = 0;
    object.visible = 1;
    object.flags |= Object_Preview;
    object.made_by = object.picked_by = object.drawn_by = this;
  }
}

}  // namespace Zarn::Morvane
