// SPDX-License-Identifier: Apache-2.0
// A regular grid mesh primitive: columns x rows points, quads between them,
// optionally closed round either axis (the last column or row joins the first).
#pragma once

#include <array>

#include "Attribute.h"
#include "Primitive.h"

namespace Zy::Image {

// How a viewer subdivides the mesh's quads when it draws them.
enum MeshSubdivisionMethod : int {
  Subdivide_None = 0,
  Subdivide_Linear = 1,
  Subdivide_Smooth = 2,
  Subdivide_Triangles = 3,  // each quad drawn as two triangles
};

class Mesh : public Primitive {
 public:
  // A negative count is taken as 0: a mesh without points. Throws
  // std::length_error naming the counts when there are more points than an
  // int can index.
  Mesh(int columns, int rows, bool close_x, bool close_y, MeshSubdivisionMethod method);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  bool closed_x() const { return close_x_; }
  bool closed_y() const { return close_y_; }
  MeshSubdivisionMethod subdivision() const { return method_; }
  int points_per_row() const { return columns_; }
  int point_count() const override { return columns_ * rows_; }
  // Index of the mesh's point (0, 0) in its object's point list.
  int first_point() const { return first_point_; }

  // Places the mesh's points in `points` from index `start` on, growing the
  // list as needed: point (i, j) at (s(i), t(j), 0) with s and t the grid
  // parameters below, so the mesh covers the unit square until moved.
  // Throws Zy::Image::Error when the last point's index would not fit in an int.
  void add_points(PointList* points, int start);

  // Writes (u_scale * s(i), v_scale * t(j), 0, 1) as point (i, j)'s texture
  // coordinates (as many of those floats as the attribute holds), growing
  // the attribute to reach the mesh's last point.
  void create_point_uvs(Attribute* uv, float u_scale, float v_scale) const;

  // Quads: between columns i, i + 1 and rows j, j + 1, with wrap-around on a
  // closed axis. face(f) lists the point-list indices counter-clockwise.
  int face_count() const;
  std::array<int, 4> face(int f) const;

  // Grid parameter of column i and row j, 0 to 1 across the mesh (an open
  // axis reaches 1 at its last point, a closed one just before wrapping);
  // 0 for an axis of one point.
  float s(int i) const { return parameter(i, columns_, close_x_); }
  float t(int j) const { return parameter(j, rows_, close_y_); }

 private:
  static float parameter(int k, int count, bool closed);
  int quads_across() const;

  int columns_, rows_;
  bool close_x_, close_y_;
  MeshSubdivisionMethod method_;
  int first_point_ = 0;
};

}  // namespace Zy::Image
