// SPDX-License-Identifier: Apache-2.0
// The pixel engine of the warping operator against a plain reference: every
// output pixel centre and its two neighbours mapped one by one through
// map_point (full size in double, back to output pixels in floats) and input 0
// sampled at the centre with their forward differences.
#include <gtest/gtest.h>

#include "Zy/Host/GeneratedSources.h"
#include "Zy/Host/RowEngine.h"
#include "Zy/Image/Pixel.h"
#include "Zy/Image/Row.h"
#include "node/morvane_math.h"
#include "warp/warp_field.h"

namespace Zarn::Morvane {
namespace {

using namespace Zy::Host;

Stroke polygon(std::initializer_list<float> xy, float dx = 0, float dy = 0) {
  Stroke curve;
  curve.flags = kStrokeClosed;
  for (auto it = xy.begin(); it != xy.end(); it += 2)
    curve.points.push_back({it[0] + dx, it[1] + dy, 0, 0, 0, 0, 0});
  return curve;
}

// The engine maps each row's positions together, through the fast field
// where the fit has enough correspondences and term by term in pairs where
// it has not; here each position is mapped alone. A mask makes the pixels on
// its outline take footprints stretched towards warped neighbours.
class PixelEngine : public ::testing::TestWithParam<int> {};

TEST_P(PixelEngine, EveryPixelIsSampledWithTheFootprintOfItsMappedNeighbours) {
  GradientSource gradient(nullptr);  // red and green say where a sample was taken
  gradient.width = 160, gradient.height = 120;
  MorvaneMath math(nullptr);
  math.set_input(0, &gradient);
  StrokeSet src, dst;
  const Stroke mask = polygon({30, 20, 130, 25, 125, 100, 35, 95});
  const Stroke inner = polygon({60, 45, 100, 50, 85, 80, 55, 70});
  src.curves = {mask, inner};
  dst.curves = {mask, polygon({60, 45, 100, 50, 85, 80, 55, 70}, 7, -5)};
  WarpGeo& geo = math.warp_geo;
  geo.src_curves = &src;
  geo.dst_curves = &dst;
  geo.first_is_mask = true;
  geo.curve_res = GetParam();  // 8 correspondences per step of resolution
  const bool field = 8u * static_cast<unsigned>(GetParam()) >= kFieldMinCorrespondences;

  OutputContext full, proxy;
  proxy.set_proxy(Vector2(0.5f, 0.5f), Vector2(3, -2));
  for (const OutputContext& context : {full, proxy}) {
    SCOPED_TRACE(context.is_proxy() ? "proxy" : "full size");
    RenderOptions one_thread;
    one_thread.threads = 1;
    render(math, context, Mask_RGBA, one_thread);  // validates and makes the requests
    ASSERT_EQ(geo.field.empty(), !field);
    const Vector2 s = context.proxy_scale(), t = context.proxy_offset();
    const auto reference_mapped = [&](float px, float py) {
      const MappedPoint m = map_point(geo, (static_cast<double>(px) - t.x) / s.x,
                                      (static_cast<double>(py) - t.y) / s.y);
      return Vector2(t.x + s.x * static_cast<float>(m.x), t.y + s.y * static_cast<float>(m.y));
    };
    int stretched = 0;
    Row row(0, 160);
    Pixel want(Mask_RGBA);
    for (int y = 0; y < 120; y += 3) {
      math.fill_row(y, 0, 160, Mask_RGBA, row);
      for (int x = 0; x < 160; ++x) {
        const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
        const Vector2 q = reference_mapped(cx, cy), u = reference_mapped(cx + 1, cy),
                      v = reference_mapped(cx, cy + 1);
        stretched += q == Vector2(cx, cy) && !(u - q == Vector2(1, 0) && v - q == Vector2(0, 1));
        gradient.sample(q, u - q, v - q, want);
        for (Channel z : Mask_RGBA) ASSERT_EQ(row[z][x], want[z]) << x << "," << y << " " << z;
      }
    }
    EXPECT_GT(stretched, 0) << "pixels left in place next to warped ones";
  }
}

INSTANTIATE_TEST_SUITE_P(PixelEngine, PixelEngine, ::testing::Values(7, 10), [](const auto& info) {
  return info.param == 7 ? "term_by_term" : "through_the_field";
});

}  // namespace
}  // namespace Zarn::Morvane
