// 4x4 single-precision matrix, column-major as OpenGL loads it.
#pragma once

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
};

}  // namespace Zy::Image
