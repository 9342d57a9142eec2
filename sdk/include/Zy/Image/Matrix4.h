// SPDX-License-Identifier: Apache-2.0
// 4x4 single-precision matrix, column-major as OpenGL loads it. The
// operations that take a transform (translate, scale, rotateZ, skew) multiply
// it on the right, so the last one applied is the first to act on a point.
#pragma once

#include "Vector2.h"
#include "Vector3.h"

namespace Zy::Image {

struct Matrix4 {
  float a[16] = {};  // a[column * 4 + row]

  static Matrix4 identity() {
    Matrix4 m;
    m.a[0] = m.a[5] = m.a[10] = m.a[15] = 1.0f;
    return m;
  }
  float& operator()(int row, int column) { return a[column * 4 + row]; }
  float operator()(int row, int column) const { return a[column * 4 + row]; }
  const float* array() const { return a; }
  bool operator==(const Matrix4& o) const {
    for (int i = 0; i < 16; ++i)
      if (a[i] != o.a[i]) return false;
    return true;
  }

  void makeIdentity() { *this = identity(); }
  // Become a pure translation or scaling.
  void translation(float x, float y, float z = 0.0f);
  void scaling(float x, float y, float z = 1.0f);

  // this = this * T(x, y, z), this * S(x, y, z), this * Rz(radians), and
  // this * K(k) where K maps (x, y) to (x + k y, y).
  void translate(float x, float y, float z = 0.0f);
  void scale(float x, float y, float z = 1.0f);
  void rotateZ(float radians);
  void skew(float k);

  Matrix4 operator*(const Matrix4& o) const;
  Matrix4& operator*=(const Matrix4& o) { return *this = *this * o; }

  // A point (w = 1), divided by the resulting w when that is not 1.
  Vector3 transform(const Vector3& p) const;
  Vector2 transform(const Vector2& p) const;
  // A vector: the linear part only, no translation.
  Vector3 vtransform(const Vector3& v) const;
  Vector2 vtransform(const Vector2& v) const;

  // The inverse; the identity when the matrix is singular.
  Matrix4 inverse() const;
};

}  // namespace Zy::Image
