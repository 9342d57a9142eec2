// SPDX-License-Identifier: Apache-2.0
// What the host's viewer draws beneath the handles, read back from real
// OpenGL: the node's output image pixel for pixel through zoom and pan, in
// colour or one channel; the preview geometry of a renderer textured with
// the image of each object's source through its "uv" attribute, a second
// object blended over the first by its "alpha"; and a preview that cannot be
// built. Images are scene linear, shown through the sRGB view.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "Zy/Host/GeneratedSources.h"
#include "Zy/Host/Node.h"
#include "Zy/Host/OffscreenGL.h"
#include "Zy/Host/Viewer.h"
#include "Zy/Image/Error.h"
#include "Zy/Image/GeometryList.h"
#include "Zy/Image/Mesh.h"
#include "Zy/Image/Render.h"
#include "offscreen_context.h"

namespace Zy::Host {
namespace {

constexpr int kWidth = 8, kHeight = 6;

// A renderer whose preview is one mesh over its kWidth x kHeight frame,
// textured mirror-wise (u runs from 1 on the left to 0 on the right) by its
// input 0; with `second_alpha` set, a second mesh over the first, textured
// the right way round by input 1 (through a material of its own) with that
// opacity in its point attribute "alpha".
class MirrorGeo : public NullGeo {
 public:
  MirrorGeo(Image::Node* node, Iop* first, Iop* second)
      : NullGeo(node), first_(first), second_(second) {}
  const char* class_name() const override { return "ViewerTestMirrorGeo"; }
  void build_geometry(Scene*, GeometryList& out) override {
    out.delete_objects();
    add_mesh(out, 0, first_, true);
    if (second_alpha) {
      add_mesh(out, 1, second_, false);
      Attribute* alpha = out.writable_attribute(1, Group_Points, "alpha", Attrib_Float);
      for (int i = 0; i < alpha->size(); ++i) *alpha->element(i) = *second_alpha;
    }
  }
  std::optional<float> second_alpha;

 private:
  static void add_mesh(GeometryList& out, int obj, Iop* material, bool mirrored) {
    out.add_object(obj);
    auto* mesh = new Mesh(2, 2, false, false, Subdivide_Triangles);
    out.add_primitive(obj, mesh);
    mesh->add_points(out.writable_points(obj), 0);
    for (Vector3& p : *out.writable_points(obj)) p = Vector3(p.x * kWidth, p.y * kHeight, 0.0f);
    Attribute* uv = out.writable_attribute(obj, Group_Points, "uv", Attrib_Vector4);
    mesh->create_point_uvs(uv, 1.0f, 1.0f);
    if (mirrored)
      for (int i = 0; i < uv->size(); ++i) uv->element(i)[0] = 1.0f - uv->element(i)[0];
    GeoInfo& object = out.object(obj);
    object.material = material;
    object.display_mode = Display_Textured;
    object.visible = 1;
  }
  Iop* first_;
  Iop* second_;
};

// What textures the second mesh: input 1 of the renderer, as its input 0.
class SecondMaterial : public Iop {
 public:
  SecondMaterial() : Iop(nullptr) { inputs(1); }
  const char* class_name() const override { return "ViewerTestSecondMaterial"; }
  void fill_row(int, int, int, const ChannelSet&, Row&) override {}
};

class MirrorRender : public Render {
 public:
  explicit MirrorRender(Image::Node* node) : Render(node), geo_(node, this, &second_) { inputs(2); }
  const char* class_name() const override { return "ViewerTestMirror"; }
  GeoOp* render_geometry() override { return show_preview ? &geo_ : nullptr; }
  void fill_row(int, int, int, const ChannelSet&, Row&) override {}
  void build_handles(ViewerContext* ctx) override {
    if (preview_fails) throw Error("The preview of Mirror1 cannot be built.");
    second_.set_input(0, input(1));
    Render::build_handles(ctx);
  }
  bool show_preview = false;
  bool preview_fails = false;
  MirrorGeo& geo() { return geo_; }

 private:
  SecondMaterial second_;
  MirrorGeo geo_;
};

Op* make_mirror(Image::Node* node) {
  return new MirrorRender(node);
}
const Op::Description mirror_record("ViewerTestMirror", make_mirror, "test");

// The scene-linear value that the sRGB view shows as the 8-bit `code`.
float linear_of(int code) {
  const double v = code / 255.0;
  return static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

// The 8-bit code the sRGB view shows for the scene-linear value `v`.
int code_of(double v) {
  const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  return static_cast<int>(std::lround(255.0 * e));
}

// A kWidth x kHeight RGB image whose pixel (x, y) is colour(x, y), 0 to 1.
template <typename Colour>
ImagePlane rgb_image(Colour colour) {
  ChannelSet rgb;
  for (Channel z : {Chan_Red, Chan_Green, Chan_Blue}) rgb.insert(z);
  ImagePlane plane(Box(0, 0, kWidth, kHeight), rgb);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::array<float, 3> c = colour(x, y);
      std::copy(c.begin(), c.end(), plane.writable_pixel(x, y));
    }
  return plane;
}

std::array<int, 3> coded(int x, int y) {
  return {10 * x + 20, 10 * y + 30, 200};
}

// Each pixel says where it is, as the viewer shows it: red 10 x + 20, green
// 10 y + 30, blue 200 (the image itself is scene linear).
ImagePlane coded_image() {
  return rgb_image([](int x, int y) {
    const std::array<int, 3> c = coded(x, y);
    return std::array<float, 3>{linear_of(c[0]), linear_of(c[1]), linear_of(c[2])};
  });
}

ImagePlane flat_image(float r, float g, float b) {
  return rgb_image([=](int, int) { return std::array<float, 3>{r, g, b}; });
}

class ViewerImages : public ::testing::Test {
 protected:
  ViewerImages() {
    op().set_input(0, first_source.op());
    op().set_input(1, second_source.op());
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
  const Iop* first() { return static_cast<const Iop*>(first_source.op()); }
  const Iop* second() { return static_cast<const Iop*>(second_source.op()); }

  Node first_source{"Constant", "First"};
  Node second_source{"Constant", "Second"};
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
  viewer.set_input_image(first(), coded_image(), Box(0, 0, kWidth, kHeight));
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

// A morph's blend lays one mesh for each photograph: the second, with an
// opacity, shows over the first as their mix in linear light, as the render
// mixes them; each takes the image of its own source, and a mesh whose
// source has no image is left out.
TEST_F(ViewerImages, BlendsASecondPreviewOverTheFirstByItsAlpha) {
  op().show_preview = true;
  op().geo().second_alpha = 0.25f;
  viewer.set_view(1.0f, Vector2(4.0f, 3.0f));
  viewer.set_input_image(second(), flat_image(1.0f, 0.0f, 0.0f), Box(0, 0, kWidth, kHeight));
  // The first source has no image: its mesh is left out, and the second
  // shows over the background (0x33 grey): 0.75 of its linear 0.033 and
  // 0.25 of the red's 1.
  const int grey = code_of(0.75 * linear_of(0x33));
  EXPECT_EQ(pixel_after_draw(4 + 2, 3 + 2),
            (std::array<int, 3>{code_of(0.75 * linear_of(0x33) + 0.25), grey, grey}));

  viewer.set_input_image(first(), coded_image(), Box(0, 0, kWidth, kHeight));
  pixel_after_draw(0, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::array<int, 3> under = coded(kWidth - 1 - x, y), got = pixel(4 + x, 3 + y);
      const std::array<double, 3> over{1.0, 0.0, 0.0};
      for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(got[c] - code_of(0.75 * linear_of(under[c]) + 0.25 * over[c])), 1)
            << "image pixel " << x << ", " << y << " channel " << c;
    }
}

// Each channel, or the colour's luminance, as grey; a plane without alpha
// is opaque.
TEST_F(ViewerImages, ShowsOneChannelAsGrey) {
  viewer.set_image(coded_image());
  viewer.set_view(1.0f, Vector2(0.0f, 0.0f));
  const std::array<int, 3> c = coded(3, 2);
  // Luminance is weighed in linear light, then shown through the view.
  const int luminance =
      code_of(0.2126f * linear_of(c[0]) + 0.7152f * linear_of(c[1]) + 0.0722f * linear_of(c[2]));
  const struct {
    ShownChannels channels;
    int grey;
  } cases[] = {{ShownChannels::Red, c[0]},
               {ShownChannels::Green, c[1]},
               {ShownChannels::Blue, c[2]},
               {ShownChannels::Alpha, 255},
               {ShownChannels::Luminance, luminance}};
  for (const auto& each : cases) {
    viewer.set_channels(each.channels);
    const std::array<int, 3> got = pixel_after_draw(3, 2);
    for (int k = 0; k < 3; ++k)
      EXPECT_LE(std::abs(got[k] - each.grey), 1) << static_cast<int>(each.channels);
  }
  viewer.set_channels(ShownChannels::Rgb);
  EXPECT_EQ(pixel_after_draw(3, 2), c);
}

// A preview that cannot be built (its input's file is missing, say) leaves
// the viewer drawing and says why; the next draw that succeeds forgets it.
TEST_F(ViewerImages, APreviewThatFailsIsReportedAndTheDrawingGoesOn) {
  viewer.set_image(coded_image());
  op().show_preview = true;
  op().preview_fails = true;
  EXPECT_EQ(pixel_after_draw(3, 2), coded(3, 2)) << "the output image is drawn all the same";
  EXPECT_EQ(viewer.image_error(), "The preview of Mirror1 cannot be built.");
  op().preview_fails = false;
  pixel_after_draw(0, 0);
  EXPECT_EQ(viewer.image_error(), "");
}

}  // namespace
}  // namespace Zy::Host
