// SPDX-License-Identifier: Apache-2.0
// Two-component single-precision vector: image positions and derivatives.
#pragma once

namespace Zy::Image {

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  Vector2() = default;
  Vector2(float x_, float y_) : x(x_), y(y_) {}

  Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
  Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
  Vector2 operator*(float s) const { return {x * s, y * s}; }
  bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
};

}  // namespace Zy::Image
