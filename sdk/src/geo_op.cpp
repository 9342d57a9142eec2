// SPDX-License-Identifier: Apache-2.0
// Geometry operators: the group hashes decide which parts of the geometry a
// validation rebuilds.
#include "Zy/Image/GeoOp.h"

#include "Zy/Image/GeometryList.h"

namespace Zy::Image {

GeoOp::GeoOp(Node* node) : Op(node), geometry_(std::make_unique<GeometryList>()) {}

GeoOp::~GeoOp() = default;

void GeoOp::build_geometry(Scene*, GeometryList&) {}

void GeoOp::_validate(bool) {
  for (Hash& h : geo_hash) h.reset();
  geo_hash[Group_Primitives].append(preview_shown_);
  // Points are laid out in output pixels, so a new proxy moves them all.
  const OutputContext& context = outputContext();
  geo_hash[Group_Points].append(context.proxy_scale().x);
  geo_hash[Group_Points].append(context.proxy_scale().y);
  geo_hash[Group_Points].append(context.proxy_offset().x);
  geo_hash[Group_Points].append(context.proxy_offset().y);
  hash_geometry();
  // Groups that a build left half made are built again whatever their hash:
  // it may have gone back to the value of the last build that finished.
  rebuild_flags_ = unfinished_;
  for (int group = 0; group < Group_Last; ++group)
    if (geo_hash[group] != built_hash_[group]) rebuild_flags_ |= 1 << group;
  // Later builds rely on what the first one made, so it makes everything.
  if (!built_) rebuild_flags_ = Mask_All;
  if (rebuild_flags_ != 0) {
    try {
      build_geometry(nullptr, *geometry_);
    } catch (...) {
      unfinished_ |= rebuild_flags_;  // with the bits the build added itself
      throw;
    }
  }
  // Only a build that finished counts.
  unfinished_ = 0;
  for (int group = 0; group < Group_Last; ++group) built_hash_[group] = geo_hash[group];
  built_ = true;
}

}  // namespace Zy::Image
