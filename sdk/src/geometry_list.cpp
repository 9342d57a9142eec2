// SPDX-License-Identifier: Apache-2.0
// Geometry lists: objects, their points and attributes, the primitives they
// own, and the primitive allocator.
#include "Zy/Image/GeometryList.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "Zy/Image/Error.h"

namespace Zy::Image {

// Stores geometry as numbered objects, each with its points, attributes and primitives. A builder
// first grows the list with add_object, then reaches an object by number; object() throws Error
// when the number is out of range. Attributes are found by group and name, and are sized for the
// elements their group holds at the time of the call. Points or primitives added later therefore
// need another call to writable_attribute before they have values.
void* Primitive::operator new(std::size_t size) {
  return ::operator new(size);
}
void Primitive::operator delete(void* p) noexcept {
  ::operator delete(p);
}

namespace {
int floats_of(AttribType type, const std::string& name) {
  switch (type) {
    case Attrib_Float:
      return 1;
    case Attrib_Vector2:
      return 2;
    case Attrib_Vector3:
      return 3;
    case Attrib_Vector4:
      return 4;
  }
  // Reached only when the value is none of the enumerators, for instance an integer cast to
  // AttribType.
  throw Error("Attribute \"" + name + "\" has the unknown type " +
              std::to_string(static_cast<int>(type)) + "; types are 0 to 3.");
}
}  // namespace

Attribute::Attribute(std::string name, GroupType group, AttribType type)
    : name_(std::move(name)), group_(group), type_(type), floats_(floats_of(type, name_)) {}

void Attribute::resize(int elements) {
  // A negative count becomes 0. Kept elements hold their values and new ones start at zero:
  // growing a Vector3 attribute from 4 to 6 elements takes it from 12 to 18 floats, the last 6 of
  // them zero.
  data_.resize(static_cast<size_t>(elements < 0 ? 0 : elements) * floats_, 0.0f);
}

Attribute* GeoInfo::attribute(GroupType group, const char* name) {
  for (auto& a : attributes)
    if (a->group() == group && a->name() == name) return a.get();
  return nullptr;
}

GeometryList::GeometryList() = default;
GeometryList::~GeometryList() = default;

GeoInfo& GeometryList::object(int n) {
  if (n < 0 || n >= objects())
    throw Error("The geometry list has no object " + std::to_string(n) + "; it holds " +
                std::to_string(objects()) + ".");
  return *objects_[static_cast<size_t>(n)];
}

const GeoInfo& GeometryList::object(int n) const {
  return const_cast<GeometryList*>(this)->object(n);
}

void GeometryList::delete_objects() {
  objects_.clear();
}

// Fills every gap up to n: on an empty list, add_object(2) makes objects 0, 1 and 2. Does nothing
// when object n exists.
void GeometryList::add_object(int n) {
  while (objects() <= n) objects_.push_back(std::make_unique<GeoInfo>());
}

PointList* GeometryList::writable_points(int obj) {
  return &object(obj).points;
}

Attribute* GeometryList::writable_attribute(int obj, GroupType group, const char* name,
                                            AttribType type) {
  GeoInfo& info = object(obj);
  size_t elements = 0;
  switch (group) {
    case Group_Points:
      elements = info.points.size();
      break;
    case Group_Primitives:
      elements = info.primitives.size();
      break;
    default:
      throw Error("Attribute \"" + std::string(name) + "\" of object " + std::to_string(obj) +
                  " asks for group " + std::to_string(static_cast<int>(group)) +
                  ", which holds no attributes; use points (2) or primitives (0).");
  }
  Attribute* a = info.attribute(group, name);
  // A change of type replaces the attribute in place and drops its old values; the resize below
  // then fills it with zeros.
  if (a && a->type() != type) {
    *a = Attribute(name, group, type);
  } else if (!a) {
    info.attributes.push_back(std::make_unique<Attribute>(name, group, type));
    a = info.attributes.back().get();
  }
  // Only grows, so an attribute may keep more elements than its group now has.
  if (a->size() < static_cast<int>(elements)) a->resize(static_cast<int>(elements));
  return a;
}

void GeometryList::add_primitive(int obj, Primitive* primitive) {
  std::unique_ptr<Primitive> owned(primitive);  // freed even if the object is missing
  object(obj).primitives.push_back(std::move(owned));
}

}  // namespace Zy::Image
