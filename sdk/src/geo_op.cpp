// Geometry operators: hash-driven rebuilds, and the geometry list.
#include "Zy/Image/GeoOp.h"

#include <new>

#include "Zy/Image/GeometryList.h"
#include "Zy/Image/Primitive.h"

namespace Zy::Image {

void* Primitive::operator new(std::size_t size) { return ::operator new(size); }
void Primitive::operator delete(void* p) { ::operator delete(p); }

GeometryList::GeometryList() = default;
GeometryList::~GeometryList() = default;

void GeometryList::delete_objects() { objects_.clear(); }

void GeometryList::add_object(int n) {
  while (size() <= n) objects_.push_back(std::make_unique<GeoInfo>());
}

PointList* GeometryList::writable_points(int obj) { return &object(obj).points; }

void GeometryList::add_primitive(int obj, Primitive* primitive) {
  object(obj).primitives.emplace_back(primitive);
}

GeoOp::GeoOp(Node* node) : Op(node), geometry_(std::make_unique<GeometryList>()) {}

GeoOp::~GeoOp() = default;

void GeoOp::build_geometry(Scene*, GeometryList&) {}

void GeoOp::_validate(bool) {
  for (Hash& h : geo_hash) h.reset();
  hash_geometry();
  rebuild_flags_ = 0;
  for (int group = 0; group < Group_Last; ++group)
    if (!built_ || geo_hash[group] != built_hash_[group]) rebuild_flags_ |= 1 << group;
  if (!built_) rebuild_flags_ = Mask_All;
  if (rebuild_flags_ != 0) build_geometry(nullptr, *geometry_);
  for (int group = 0; group < Group_Last; ++group) built_hash_[group] = geo_hash[group];
  built_ = true;
}

}  // namespace Zy::Image
