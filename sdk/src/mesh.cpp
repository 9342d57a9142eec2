// SPDX-License-Identifier: Apache-2.0
// Regular grid meshes: point layout, texture coordinates and quads.
#include "Zy/Image/Mesh.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "Zy/Image/Error.h"

namespace Zy::Image {

namespace {

// Point indices are ints: a mesh whose last point index would not fit is
// refused rather than left to overflow.
void check_point_count(int64_t first, int64_t count, int columns, int rows) {
  // Tests the index one past the last point, summed in 64 bits, so that the int sums of
  // first_point_ and point_count() elsewhere fit too.
  if (first + count > std::numeric_limits<int>::max())
    throw Error("A mesh of " + std::to_string(columns) + " x " + std::to_string(rows) +
                " points from point " + std::to_string(first) +
                " has more points than a point list can index.");
}

}  // namespace

Mesh::Mesh(int columns, int rows, bool close_x, bool close_y, MeshSubdivisionMethod method)
    : columns_(std::max(columns, 0)),
      rows_(std::max(rows, 0)),
      close_x_(close_x),
      close_y_(close_y),
      method_(method) {
  // One empty axis empties both, so a 5 x 0 mesh is stored as 0 x 0.
  if (columns_ == 0 || rows_ == 0) columns_ = rows_ = 0;
  check_point_count(0, int64_t{columns_} * rows_, columns_, rows_);
}

// Five points on an open axis make 4 steps and run from 0 to 1. On a closed axis they make 5 steps
// and end at 0.8, since the last step leads back to point 0. A single open point gets 0.
float Mesh::parameter(int k, int count, bool closed) {
  const int steps = closed ? count : count - 1;
  return steps > 0 ? static_cast<float>(k) / static_cast<float>(steps) : 0.0f;
}

void Mesh::add_points(PointList* points, int start) {
  // Checked before anything changes, so a throw leaves the mesh and the list as they were.
  check_point_count(std::max(start, 0), point_count(), columns_, rows_);
  first_point_ = std::max(start, 0);
  const size_t end = static_cast<size_t>(first_point_) + static_cast<size_t>(point_count());
  // The list only grows: points outside this mesh's range keep their values.
  if (points->size() < end) points->resize(end);
  for (int j = 0; j < rows_; ++j)
    for (int i = 0; i < columns_; ++i)
      (*points)[static_cast<size_t>(first_point_ + j * columns_ + i)] = Vector3(s(i), t(j), 0.0f);
}

// Writes at first_point_, so add_points comes first when the mesh does not start at point 0. An
// attribute of two floats gets u and v alone; floats beyond the fourth are left untouched.
void Mesh::create_point_uvs(Attribute* uv, float u_scale, float v_scale) const {
  const int end = first_point_ + point_count();
  if (uv->size() < end) uv->resize(end);
  const int n = std::min(uv->floats_per_element(), 4);
  for (int j = 0; j < rows_; ++j)
    for (int i = 0; i < columns_; ++i) {
      const float value[4] = {u_scale * s(i), v_scale * t(j), 0.0f, 1.0f};
      std::copy(value, value + n, uv->element(first_point_ + j * columns_ + i));
    }
}

int Mesh::quads_across() const {
  return close_x_ ? columns_ : std::max(columns_ - 1, 0);
}

int Mesh::face_count() const {
  const int down = close_y_ ? rows_ : std::max(rows_ - 1, 0);
  // A closed axis of one point would join a point to itself: no faces.
  if ((close_x_ && columns_ < 2) || (close_y_ && rows_ < 2)) return 0;
  return quads_across() * down;
}

// Faces are numbered along x, then y; f must lie in [0, face_count()), or the division may be by
// zero. In an open 3 x 3 mesh from point 0, face 3 has i = 1, j = 1 and corners 4, 5, 8, 7. The
// modulo joins a closed axis's last points to its first.
std::array<int, 4> Mesh::face(int f) const {
  const int across = quads_across();
  const int i = f % across, j = f / across;
  const int i1 = (i + 1) % columns_, j1 = (j + 1) % rows_;
  auto at = [this](int c, int r) { return first_point_ + r * columns_ + c; };
  return {at(i, j), at(i1, j), at(i1, j1), at(i, j1)};
}

}  // namespace Zy::Image
