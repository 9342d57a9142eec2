// SPDX-License-Identifier: Apache-2.0
// Matrix4's products, transforms and inverse.
#include "Zy/Image/Matrix4.h"

#include <cmath>

namespace Zy::Image {

// Builds, combines, applies and inverts 4 x 4 matrices that act on column vectors, so a
// translation sits in column 3. translation and scaling overwrite the matrix, while translate,
// scale, rotateZ and skew multiply their step on the right, so the step added last acts on a point
// first. transform applies the translation and the perspective divide; vtransform uses only the
// upper left 3 x 3 part, so moving the origin leaves its vectors unchanged.
void Matrix4::translation(float x, float y, float z) {
  makeIdentity();
  (*this)(0, 3) = x;
  (*this)(1, 3) = y;
  (*this)(2, 3) = z;
}

void Matrix4::scaling(float x, float y, float z) {
  makeIdentity();
  (*this)(0, 0) = x;
  (*this)(1, 1) = y;
  (*this)(2, 2) = z;
}

void Matrix4::translate(float x, float y, float z) {
  Matrix4 t;
  t.translation(x, y, z);
  *this *= t;
}

void Matrix4::scale(float x, float y, float z) {
  Matrix4 s;
  s.scaling(x, y, z);
  *this *= s;
}

void Matrix4::rotateZ(float radians) {
  Matrix4 r = identity();
  const float c = std::cos(radians), s = std::sin(radians);
  r(0, 0) = c;
  r(0, 1) = -s;
  r(1, 0) = s;
  r(1, 1) = c;
  *this *= r;
}

// Adds k times y to x: with k = 0.5 the point (2, 4) goes to (4, 4).
void Matrix4::skew(float k) {
  Matrix4 m = identity();
  m(0, 1) = k;
  *this *= m;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
  Matrix4 p;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += (*this)(r, k) * o(k, c);
      p(r, c) = sum;
    }
  return p;
}

Vector3 Matrix4::transform(const Vector3& p) const {
  const Matrix4& m = *this;
  Vector3 q(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
            m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
            m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3));
  const float w = m(3, 0) * p.x + m(3, 1) * p.y + m(3, 2) * p.z + m(3, 3);
  // An affine matrix gives w = 1 and needs no divide; at w = 0 the undivided values are returned.
  if (w != 1.0f && w != 0.0f) q = Vector3(q.x / w, q.y / w, q.z / w);
  return q;
}

Vector2 Matrix4::transform(const Vector2& p) const {
  const Vector3 q = transform(Vector3(p.x, p.y, 0.0f));
  return {q.x, q.y};
}

Vector3 Matrix4::vtransform(const Vector3& v) const {
  const Matrix4& m = *this;
  return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z,
          m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
          m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z};
}

Vector2 Matrix4::vtransform(const Vector2& v) const {
  const Vector3 q = vtransform(Vector3(v.x, v.y, 0.0f));
  return {q.x, q.y};
}

Matrix4 Matrix4::inverse() const {
  // Gauss-Jordan elimination with partial pivoting, in double precision.
  double m[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      m[r][c] = (*this)(r, c);
      // The right half starts as identity and holds the inverse once the left half is reduced to
      // identity.
      m[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    // Even the largest entry left is 0, so the matrix is singular: the result is identity, not an
    // error.
    if (m[pivot][c] == 0.0) return identity();
    for (int k = 0; k < 8; ++k) std::swap(m[c][k], m[pivot][k]);
    const double d = m[c][c];
    for (int k = 0; k < 8; ++k) m[c][k] /= d;
    for (int r = 0; r < 4; ++r)
      if (r != c && m[r][c] != 0.0) {
        // Copied first, because the loop overwrites m[r][c] itself when k reaches c.
        const double f = m[r][c];
        for (int k = 0; k < 8; ++k) m[r][k] -= f * m[c][k];
      }
  }
  Matrix4 inv;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) inv(r, c) = static_cast<float>(m[r][c + 4]);
  return inv;
}

}  // namespace Zy::Image
