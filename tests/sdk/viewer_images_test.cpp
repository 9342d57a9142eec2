// SPDX-License-Identifier: Apache-2.0
// What the host's viewer draws beneath the handles, read back from real
// OpenGL: the node's output image pixel for pixel through zoom and pan, and
// the preview geometry of a renderer textured with the input image through
// its "uv" attribute.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Zy/Host/Node.h"
#include "Zy/Host/OffscreenGL.h"
#include "Zy/Host/Viewer.h"
#include "Zy/Image/GeometryList.h"
#include "Zy/Image/Mesh.h"
#include "Zy/Image/Render.h"
#include "offscreen_context.h"

namespace Zy::Host {
namespace {

constexpr int kWidth = 8, kHeight = 6;

// A renderer whose preview is one mesh over its kWidth x kHeight frame,
// textured mirror-wise: u runs from 1 on the left to 0 on the right.
class MirrorGeo : public NullGeo {
 public:
  using NullGeo::NullGeo;
  const char* class_name() const override { return "ViewerTestMirrorGeo"; }
  void build_geometry(Scene*, GeometryList& out) override {
    out.delete_objects();
    out.add_object(0);
    auto* mesh = new Mesh(2, 2, false, false, Subdivide_Triangles);
    out.add_primitive(0, mesh);
    mesh->add_points(out.writable_points(0), 0);
    for (Vector3& p : *out.writable_points(0)) p = Vector3(p.x * kWidth, p.y * kHeight, 0.0f);
    Attribute* uv = out.writable_attribute(0, Group_Points, "uv", Attrib_Vector4);
    mesh->create_point_uvs(uv, 1.0f, 1.0f);
    for (int i = 0; i < uv->size(); ++i) uv->element(i)[0] = 1.0f - uv->element(i)[0];
    GeoInfo& object = out.object(0);
    object.display_mode = Display_Textured;
    object.visible = 1;
  }
};

class MirrorRender : public Render {
 public:
  explicit MirrorRender(Image::Node* node) : Render(node), geo_(node) {}
  const char* class_name() const override { return "ViewerTestMirror"; }
  GeoOp* render_geometry() override { return show_preview ? &geo_ : nullptr; }
  void fill_row(int, int, int, const ChannelSet&, Row&) override {}
  bool show_preview = false;

 private:
  MirrorGeo geo_;
};

Op* make_mirror(Image::Node* node) {
  return new MirrorRender(node);
}
const Op::Description mirror_record("ViewerTestMirror", make_mirror, "test");

// Each pixel says where it is: red 10 x + 20, green 10 y + 30, blue 200.
ImagePlane coded_image() {
  ChannelSet rgb;
  for (Channel z : {Chan_Red, Chan_Green, Chan_Blue}) rgb.insert(z);
  ImagePlane plane(Box(0, 0, kWidth, kHeight), rgb);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      float* p = plane.writable_pixel(x, y);
      p[0] = (10.0f * x + 20.0f) / 255.0f;
      p[1] = (10.0f * y + 30.0f) / 255.0f;
      p[2] = 200.0f / 255.0f;
    }
  return plane;
}

std::array<int, 3> coded(int x, int y) {
  return {10 * x + 20, 10 * y + 30, 200};
}

class ViewerImages : public ::testing::Test {
 protected:
  ViewerImages() {
    viewer.set_node(&node);
    viewer.set_size(40, 30);
  }
  std::array<int, 3> pixel_after_draw(int x, int y) {
    gl().make_current();
    gl().resize(viewer.width(), viewer.height());
    viewer.draw();
    pixels = gl().read_rgba();
    return pixel(x, y);
  }
  std::array<int, 3> pixel(int x, int y) const {
    const size_t k = (static_cast<size_t>(y) * gl().width() + x) * 4;
    return {pixels[k], pixels[k + 1], pixels[k + 2]};
  }
  MirrorRender& op() { return *static_cast<MirrorRender*>(node.op()); }

  Node node{"ViewerTestMirror", "Mirror1"};
  Viewer viewer;
  std::vector<uint8_t> pixels;
};

TEST_F(ViewerImages, DrawsTheOutputImagePixelForPixelThroughZoomAndPan) {
  viewer.set_image(coded_image());
  viewer.set_view(3.0f, Vector2(5.0f, 2.0f));
  pixel_after_draw(0, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int d : {0, 2})
        EXPECT_EQ(pixel(5 + 3 * x + d, 2 + 3 * y + d), coded(x, y)) << x << ", " << y;
  EXPECT_EQ(pixel(4, 10), (std::array<int, 3>{0x33, 0x33, 0x33})) << "left of the image";
  EXPECT_EQ(pixel(5 + 3 * kWidth, 10), (std::array<int, 3>{0x33, 0x33, 0x33})) << "right of it";
}

TEST_F(ViewerImages, TexturesThePreviewGeometryWithTheInputImageThroughItsUv) {
  op().show_preview = true;
  viewer.set_input_image(coded_image(), Box(0, 0, kWidth, kHeight));
  // At zoom 1 each viewer pixel's centre samples a texel's centre exactly.
  viewer.set_view(1.0f, Vector2(4.0f, 3.0f));
  pixel_after_draw(0, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::array<int, 3> want = coded(kWidth - 1 - x, y), got = pixel(4 + x, 3 + y);
      for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(got[c] - want[c]), 1)
            << "image pixel " << x << ", " << y << " shows its mirror";
    }

  op().show_preview = false;
  EXPECT_EQ(pixel_after_draw(3, 3), (std::array<int, 3>{0x33, 0x33, 0x33}))
      << "no geometry: nothing but the background";
}

}  // namespace
}  // namespace Zy::Host
