// SPDX-License-Identifier: Apache-2.0
// Three-component single-precision vector.
#pragma once

namespace Zy::Image {

// Holds three floats, zero by default, and compares them exactly, with no tolerance.
struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  Vector3() = default;
  Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  // Index 0 gives x and 1 gives y; any other index gives z.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
};

}  // namespace Zy::Image
