// SPDX-License-Identifier: Apache-2.0
// Geometry lists, meshes and the hash-driven rebuilds of geometry operators.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Zy/Image/Error.h"
#include "Zy/Image/GeometryList.h"
#include "Zy/Image/Mesh.h"

namespace {

using namespace Zy::Image;

// Three columns and two rows are appended after the two points already in the list, which grows
// from 2 to 8. An open axis spreads its points from 0 to 1 with both ends included, so column 1 of
// 3 lies at 1/2.
TEST(Mesh, LaysAGridOverTheUnitSquareWithTextureCoordinates) {
  PointList points(2, Vector3(7, 7, 7));  // points of another primitive stay
  Mesh mesh(3, 2, false, false, Subdivide_Triangles);
  // The start index equals the number of points already in the list, so the new ones land right
  // behind them.
  mesh.add_points(&points, 2);
  ASSERT_EQ(points.size(), 8u);
  EXPECT_EQ(points[0], Vector3(7, 7, 7));
  EXPECT_EQ(mesh.first_point(), 2);
  EXPECT_EQ(mesh.points_per_row(), 3);
  // Point (i, j) is list entry 2 + 3j + i.
  EXPECT_EQ(points[2 + 0], Vector3(0, 0, 0));
  EXPECT_EQ(points[2 + 1], Vector3(0.5f, 0, 0));
  EXPECT_EQ(points[2 + 5], Vector3(1, 1, 0));

  Attribute uv("uv", Group_Points, Attrib_Vector4);
  // The scales multiply the position in the unit square: the corner (1, 1) becomes (2, 4, 0, 1),
  // and column 1 at 0.5 becomes 1. The attribute covers the whole point list, 8 elements, so one
  // index serves a point and its coordinates.
  mesh.create_point_uvs(&uv, 2.0f, 4.0f);
  ASSERT_EQ(uv.size(), 8);
  const float* last = uv.element(2 + 5);
  EXPECT_EQ(last[0], 2.0f);
  EXPECT_EQ(last[1], 4.0f);
  EXPECT_EQ(last[2], 0.0f);
  EXPECT_EQ(last[3], 1.0f);
  EXPECT_EQ(uv.element(2 + 1)[0], 1.0f);
}

// An open axis of n points gives n - 1 faces and a closed one n, and the two are multiplied: 3 x 2
// has 2 * 1 = 2 faces, or 3 * 1 = 3 with x closed. A single column gives no faces even when
// closed, and zero or negative counts give none either.
TEST(Mesh, FacesWrapRoundClosedAxes) {
  struct Case {
    int columns, rows;
    bool close_x, close_y;
    int faces;
  };
  for (const Case& c :
       {Case{3, 2, false, false, 2}, Case{3, 2, true, false, 3}, Case{3, 3, true, true, 9},
        Case{1, 1, false, false, 0}, Case{1, 4, true, false, 0}, Case{0, 5, false, false, 0},
        Case{-2, 3, false, false, 0}}) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " " << c.close_x << c.close_y);
    Mesh mesh(c.columns, c.rows, c.close_x, c.close_y, Subdivide_None);
    EXPECT_EQ(mesh.face_count(), c.faces);
    // A face that wraps must come back to the first column or row, not run past the last point.
    for (int f = 0; f < mesh.face_count(); ++f)
      for (int p : mesh.face(f)) EXPECT_LT(p, mesh.point_count());
  }
  // Face 2 starts at column 2, whose right neighbour is column 0, and goes round through the next
  // row: 2, 0, 3, 5. The closed axis divides by 3 and not by 2, since a point at 1 would coincide
  // with column 0.
  Mesh ring(3, 2, true, false, Subdivide_None);
  EXPECT_EQ(ring.face(2), (std::array<int, 4>{2, 0, 3, 5}));  // the last quad joins column 0
  EXPECT_EQ(ring.s(2), 2.0f / 3.0f);
}

// Zero counts are a valid empty mesh, not an error, and both calls leave their targets empty.
TEST(Mesh, WithoutPointsWritesNothing) {
  PointList points;
  Mesh mesh(0, 0, false, false, Subdivide_Triangles);
  mesh.add_points(&points, 0);
  Attribute uv("uv", Group_Points, Attrib_Vector4);
  mesh.create_point_uvs(&uv, 1, 1);
  EXPECT_TRUE(points.empty());
  EXPECT_EQ(uv.size(), 0);
}

// Point indices must fit an int, at most 2147483647. 46341 squared is 2147488281, and 65536 *
// 32768 is 2147483648, just one too many; in the last case 4 points fit by themselves but not
// after start 2147483645.
TEST(Mesh, RefusesMorePointsThanAnIntIndexes) {
  struct Case {
    int columns, rows, start;
    const char* message;
  };
  for (const Case& c : {Case{46341, 46341, -1, "A mesh of 46341 x 46341 points from point 0 "},
                        Case{65536, 32768, -1, "A mesh of 65536 x 32768 points"},
                        Case{2, 2, 2147483645, "A mesh of 2 x 2 points from point 2147483645 "}}) {
    SCOPED_TRACE(c.message);
    try {
      Mesh mesh(c.columns, c.rows, false, false, Subdivide_Triangles);
      // A start of -1 marks the cases the constructor itself must refuse, so getting this far with
      // one fails the test. Only the last case goes on to add_points.
      ASSERT_GE(c.start, 0) << "the constructor accepted the counts";
      PointList points;
      mesh.add_points(&points, c.start);
      ADD_FAILURE() << "no exception";
    } catch (const Zy::Image::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // The largest square that fits. No points are added, because only the count matters and the list
  // would need over two billion entries.
  Mesh largest(46340, 46340, false, false, Subdivide_Triangles);  // 2147395600 points
  EXPECT_EQ(largest.point_count(), 2147395600);
}

// An attribute takes its length from its group: 5 for the points resized below, and 0 for
// primitives, of which object 1 has none.
TEST(GeometryList, AttributesFollowTheirGroupAndType) {
  GeometryList list;
  // Adding object 1 to an empty list also makes object 0, hence two objects.
  list.add_object(1);
  ASSERT_EQ(list.objects(), 2);
  list.writable_points(1)->resize(5);
  Attribute* uv = list.writable_attribute(1, Group_Points, "uv", Attrib_Vector4);
  EXPECT_EQ(uv->size(), 5);
  uv->element(4)[0] = 0.25f;
  EXPECT_EQ(list.writable_attribute(1, Group_Points, "uv", Attrib_Vector4), uv)
      << "the same attribute, values kept";
  EXPECT_EQ(uv->element(4)[0], 0.25f);
  // Asking for the same name with another type starts over from zeros, so the 0.25 stored in
  // element 4 is gone.
  Attribute* retyped = list.writable_attribute(1, Group_Points, "uv", Attrib_Vector2);
  EXPECT_EQ(retyped->floats_per_element(), 2);
  EXPECT_EQ(retyped->element(4)[0], 0.0f);
  EXPECT_EQ(list.object(0).attribute(Group_Points, "uv"), nullptr);
  EXPECT_EQ(list.writable_attribute(1, Group_Primitives, "id", Attrib_Float)->size(), 0);
}

// The messages are compared whole, so the numbers in them, such as the object asked for and the
// count held, are part of what is tested.
TEST(GeometryList, RejectsMissingObjectsGroupsAndTypesWithTheirValues) {
  GeometryList list;
  list.add_object(0);
  try {
    list.writable_points(3);
    FAIL() << "no exception";
  } catch (const Zy::Image::Error& e) {
    EXPECT_STREQ(e.what(), "The geometry list has no object 3; it holds 1.");
  }
  try {
    list.writable_attribute(0, Group_Vertices, "uv", Attrib_Vector4);
    FAIL() << "no exception";
  } catch (const Zy::Image::Error& e) {
    EXPECT_STREQ(e.what(),
                 "Attribute \"uv\" of object 0 asks for group 1, which holds no attributes; use "
                 "points (2) or primitives (0).");
  }
  EXPECT_THROW(Attribute("w", Group_Points, static_cast<AttribType>(9)), Zy::Image::Error);
}

// A primitive that says when it is freed, to show who owns it.
class Probe : public Primitive {
 public:
  // The counter belongs to the test and must outlive the probe, whose destructor writes through
  // this pointer.
  explicit Probe(int* freed) : freed_(freed) {}
  ~Probe() override { ++*freed_; }
  int point_count() const override { return 0; }

 private:
  int* freed_;
};

TEST(GeometryList, OwnsItsPrimitives) {
  // Declared outside the block below so that it can still be read after the list is destroyed.
  int freed = 0;
  {
    GeometryList list;
    list.add_object(0);
    list.add_primitive(0, new Probe(&freed));
    list.add_primitive(0, new Probe(&freed));
    EXPECT_EQ(list.object(0).primitives.size(), 2u);
    list.delete_objects();
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(list.objects(), 0);
    list.add_object(0);
    list.add_primitive(0, new Probe(&freed));
    // The list takes ownership even when it throws, so a caller passing a new object directly does
    // not leak it.
    EXPECT_THROW(list.add_primitive(4, new Probe(&freed)), Zy::Image::Error);
    EXPECT_EQ(freed, 3) << "a primitive for a missing object is freed at once";
  }
  EXPECT_EQ(freed, 4) << "the list frees what it holds";
}

// Records the rebuild flags of every build; `points` and `primitives` feed
// the two hashed groups, and `fail` makes the next build throw.
class CountingGeo : public NullGeo {
 public:
  CountingGeo() : NullGeo(nullptr) {}
  const char* class_name() const override { return "CountingGeo"; }
  // Each field goes into a hash of its own, so changing one field changes the hash of just one
  // group.
  void hash_geometry() override {
    geo_hash[Group_Primitives].append(primitives);
    geo_hash[Group_Points].append(points);
  }
  void build_geometry(Scene*, GeometryList&) override {
    // Recorded before the throw, so that failed builds appear in the list too.
    builds.push_back(rebuild_flags());
    if (fail) {
      fail = false;
      throw std::bad_alloc();
    }
  }
  // Invalidating first makes validate(true) compare the hashes again even when no field has
  // changed.
  void revalidate() {
    invalidate();
    validate(true);
  }

  int primitives = 0, points = 0;
  bool fail = false;
  std::vector<int> builds;
};

// Five validations give four builds: the first makes everything, the second finds equal hashes,
// and the others rebuild just what changed.
TEST(GeoOp, RebuildsOnlyTheGroupsWhoseHashChanged) {
  CountingGeo geo;
  geo.revalidate();
  geo.revalidate();  // nothing changed: no build
  geo.points = 1;
  geo.revalidate();
  geo.primitives = 1;
  geo.revalidate();
  geo.primitives = 2, geo.points = 2;
  geo.revalidate();
  EXPECT_EQ(geo.builds, (std::vector<int>{Mask_All, Mask_Points, Mask_Primitives,
                                          Mask_Primitives | Mask_Points}));
}

// Renders alone skip what only a viewer draws; a viewer asking for the
// preview, or no longer showing it, makes the primitives again.
TEST(GeoOp, ShowingThePreviewOrNotRemakesThePrimitives) {
  CountingGeo geo;
  geo.revalidate();
  // Neither hashed field changes in this test, so the switch alone must cause the rebuild.
  geo.show_preview(true);
  geo.revalidate();
  geo.revalidate();
  geo.show_preview(false);
  geo.revalidate();
  EXPECT_EQ(geo.builds, (std::vector<int>{Mask_All, Mask_Primitives, Mask_Primitives}));
}

// Until a build has finished, everything is still to be made, so the retry gets Mask_All again.
// After a finished build, a failed one is repeated with its own flags, here Mask_Points.
TEST(GeoOp, ABuildThatThrowsIsRepeatedWhole) {
  CountingGeo geo;
  geo.fail = true;
  EXPECT_THROW(geo.revalidate(), std::bad_alloc);
  geo.revalidate();
  geo.points = 1;
  geo.fail = true;
  EXPECT_THROW(geo.revalidate(), std::bad_alloc);
  geo.revalidate();
  EXPECT_EQ(geo.builds, (std::vector<int>{Mask_All, Mask_All, Mask_Points, Mask_Points}));
}

// A build that threw may have destroyed what the last finished build made, so
// a group goes on being rebuilt even when its hash returns to that build's.
TEST(GeoOp, AGroupWhoseBuildThrewIsRebuiltWhenItsHashReturns) {
  CountingGeo geo;
  geo.revalidate();
  geo.primitives = 1;
  geo.fail = true;
  EXPECT_THROW(geo.revalidate(), std::bad_alloc);
  geo.primitives = 0;  // back to the hash of the build that finished
  geo.revalidate();
  geo.revalidate();  // that one finished: nothing left to do
  EXPECT_EQ(geo.builds, (std::vector<int>{Mask_All, Mask_Primitives, Mask_Primitives}));
}

}  // namespace
