// SPDX-License-Identifier: Apache-2.0
// The geometry operator every warping operator embeds: the warp parameters,
// the two displacement splines and the preview mesh.
#pragma once

#include <vector>

#include "Zy/Image/GeoOp.h"
#include "Zy/Image/Vector3.h"
#include "curves/curve_types.h"
#include "warp/spline_field.h"
#include "warp/thin_plate_spline.h"

namespace Zy::Image {
class Mesh;
class Render;
}  // namespace Zy::Image

namespace Zarn::Morvane {

using Spline = Zy::Math::ThinPlateSpline<Zy::Image::Vector3, Zy::Math::ThinPlateSplineRBF>;

class WarpGeo : public Zy::Image::NullGeo {
 public:
  // `owner` is the renderer the geometry works for: its format, context and
  // image are the preview's.
  WarpGeo(Zy::Image::Node* node, Zy::Image::Render* owner);
  ~WarpGeo() override;

  const char* help_text() const override { return "internal"; }
  const char* class_name() const override { return "InternalWarpGeo"; }
  void hash_geometry() override;
  void build_geometry(Zy::Image::Scene* scene, Zy::Image::GeometryList& out) override;

  // The largest render_res a viewer's preview is laid at: a million points,
  // finer than any viewer shows, where a bigger value could exhaust memory.
  static constexpr int32_t kMaxRenderRes = 1024;

  Zy::Image::Render* owner;
  // Owned by the geometry list; null while no viewer shows the preview.
  Zy::Image::Mesh* mesh = nullptr;
  Spline spline_x;
  Spline spline_y;
  // The two splines' fast evaluation over the frame, rebuilt with every fit
  // of enough correspondences (see build_correspondences); empty otherwise.
  Zy::Math::SplinePairField field;
  StrokeSet* src_curves = nullptr;
  StrokeSet* dst_curves = nullptr;
  int32_t render_res = 30;
  double warp_amount = 1.0;
  bool first_is_mask = false;
  bool reverse = false;
  int32_t curve_res = 7;

  // Scratch correspondence lists, kept from build to build for their capacity.
  std::vector<Zy::Image::Vector3> x_list;
  std::vector<Zy::Image::Vector3> y_list;
};

}  // namespace Zarn::Morvane
