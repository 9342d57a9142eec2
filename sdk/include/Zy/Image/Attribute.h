// SPDX-License-Identifier: Apache-2.0
// Point lists and named attributes of geometry objects: per-point or
// per-primitive values of one to four floats.
#pragma once

#include <string>
#include <vector>

#include "GeoOp.h"
#include "Vector3.h"

namespace Zy::Image {

using PointList = std::vector<Vector3>;

// How many floats an attribute holds per element.
enum AttribType : int {
  Attrib_Float = 0,
  Attrib_Vector2 = 1,
  Attrib_Vector3 = 2,
  Attrib_Vector4 = 3,  // texture coordinates (u, v, w, homogeneous 1)
};

class Attribute {
 public:
  // Throws Zy::Image::Error naming the attribute when `type` is none of
  // the AttribType values.
  Attribute(std::string name, GroupType group, AttribType type);

  const std::string& name() const { return name_; }
  GroupType group() const { return group_; }
  AttribType type() const { return type_; }
  int floats_per_element() const { return floats_; }

  int size() const { return static_cast<int>(data_.size()) / floats_; }
  // New elements are zero.
  void resize(int elements);

  // The floats of element i, which must be below size().
  float* element(int i) { return data_.data() + static_cast<size_t>(i) * floats_; }
  const float* element(int i) const { return data_.data() + static_cast<size_t>(i) * floats_; }

 private:
  std::string name_;
  GroupType group_;
  AttribType type_;
  int floats_;
  std::vector<float> data_;
};

}  // namespace Zy::Image
