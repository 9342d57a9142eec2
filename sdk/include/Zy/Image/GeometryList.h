// Geometry built by geometry operators: objects with points, attributes and
// the primitives that the list owns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "GeoOp.h"
#include "Matrix4.h"
#include "Vector3.h"

namespace Zy::Image {

class Iop;
class Primitive;

using PointList = std::vector<Vector3>;

// One object of a geometry list.
struct GeoInfo {
  PointList points;
  std::vector<std::unique_ptr<Primitive>> primitives;
  Matrix4 matrix = Matrix4::identity();
  Iop* material = nullptr;  // the image that textures the object
  GeoOp* source = nullptr;  // the geometry operator that made it
};

class GeometryList {
 public:
  GeometryList();
  ~GeometryList();
  GeometryList(const GeometryList&) = delete;
  GeometryList& operator=(const GeometryList&) = delete;

  int size() const { return static_cast<int>(objects_.size()); }
  GeoInfo& object(int n) { return *objects_.at(static_cast<size_t>(n)); }
  const GeoInfo& object(int n) const { return *objects_.at(static_cast<size_t>(n)); }

  void delete_objects();
  // Adds object n (and any missing before it); an existing object stays.
  void add_object(int n);
  PointList* writable_points(int obj);
  void add_primitive(int obj, Primitive* primitive);

 private:
  std::vector<std::unique_ptr<GeoInfo>> objects_;
};

}  // namespace Zy::Image
