// SPDX-License-Identifier: Apache-2.0
// Geometry built by geometry operators: objects with points, named
// attributes and the primitives that the list owns.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Attribute.h"
#include "GeoOp.h"
#include "Matrix4.h"
#include "Primitive.h"

namespace Zy::Image {

class Iop;

// How a viewer draws an object.
enum DisplayMode : int32_t {
  Display_Off = 0,
  Display_Wireframe = 1,
  Display_Solid = 2,
  Display_SolidLines = 3,
  // Solid, textured by the image on input 0 of the object's material (its
  // point attribute "uv"). With a point attribute "alpha" (one float a
  // point) the viewer blends the object over what is drawn under it with
  // that opacity, so two previews can show a mix of two images.
  Display_Textured = 4,
};

// Bits of GeoInfo::flags.
enum GeoInfoFlags : uint32_t {
  Object_Preview = 1u << 0,  // drawn as the preview of the operator that made it
};

// One object of a geometry list, and how a viewer draws it.
struct GeoInfo {
  PointList points;
  std::vector<std::unique_ptr<Attribute>> attributes;
  std::vector<std::unique_ptr<Primitive>> primitives;

  Matrix4 matrix = Matrix4::identity();  // object to world
  Iop* material = nullptr;               // the image that textures the object

  int32_t display_mode = Display_Off;  // in the interactive viewer
  int32_t render_mode = Display_Off;   // in a rendered preview
  uint8_t selected = 0;
  uint8_t visible = 0;
  uint32_t flags = 0;  // GeoInfoFlags
  // The operators that made the object, that a viewer asks to pick it, and
  // that draws it; null when the list was made by hand.
  GeoOp* made_by = nullptr;
  GeoOp* picked_by = nullptr;
  GeoOp* drawn_by = nullptr;

  // The attribute of that name and group, or null.
  Attribute* attribute(GroupType group, const char* name);
};

class GeometryList {
 public:
  GeometryList();
  ~GeometryList();
  GeometryList(const GeometryList&) = delete;
  GeometryList& operator=(const GeometryList&) = delete;

  int objects() const { return static_cast<int>(objects_.size()); }
  // Object n; throws Zy::Image::Error naming n when it does not exist.
  GeoInfo& object(int n);
  const GeoInfo& object(int n) const;

  // Frees every object with its primitives.
  void delete_objects();
  // Adds object n (and any missing before it); an existing object stays.
  void add_object(int n);
  PointList* writable_points(int obj);
  // The attribute of object `obj`, made when missing or of another type, and
  // sized to the object's points or primitives (by `group`). Throws
  // std::invalid_argument naming the attribute for a group that holds no
  // attributes (vertices, attributes).
  Attribute* writable_attribute(int obj, GroupType group, const char* name, AttribType type);
  // The list takes ownership of `primitive`, which the primitive allocator made.
  void add_primitive(int obj, Primitive* primitive);

 private:
  std::vector<std::unique_ptr<GeoInfo>> objects_;
};

}  // namespace Zy::Image
