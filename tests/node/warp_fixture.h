// SPDX-License-Identifier: Apache-2.0
// Test fixture: a Morvane node loaded through the host, warping a crop of a
// real photograph (input 0) and a position-coded gradient (input 1), rendered
// by the host's row engine.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/image_source.h"
#include "Zy/Host/RowEngine.h"
#include "plugin_host.h"

namespace morvane_test {

// A curve through `points` (x, y pairs), tangents zero: straight segments.
inline Zarn::Morvane::Stroke polyline(std::initializer_list<float> xy, bool closed) {
  Zarn::Morvane::Stroke curve;
  curve.flags = closed ? Zarn::Morvane::kStrokeClosed : 0;
  for (auto it = xy.begin(); it != xy.end(); it += 2)
    curve.points.push_back({it[0], it[1], 0, 0, 0, 0, 0});
  return curve;
}

// `curve` moved by (dx, dy).
inline Zarn::Morvane::Stroke moved(Zarn::Morvane::Stroke curve, float dx, float dy) {
  for (auto& p : curve.points) p.x += dx, p.y += dy;
  return curve;
}

class WarpHost : public MorvaneNodeTest {
 protected:
  void SetUp() override {
    MorvaneNodeTest::SetUp();
    photo = read_source(std::string(MORVANE_TEST_DATA) + "/chelsea_eye.png");
    gradient_node = std::make_unique<Zy::Host::Node>("Gradient", "Gradient1");
    set_size(*gradient_node, 160, 120);
    morvane()->set_input(0, photo.get());
    morvane()->set_input(1, gradient());
  }

  Zy::Host::GradientSource* gradient() const {
    return static_cast<Zy::Host::GradientSource*>(gradient_node->op());
  }
  // The curve sets as the node stored them.
  Zarn::Morvane::StrokeSet& src_curves() { return *morvane()->warp_geo.src_curves; }
  Zarn::Morvane::StrokeSet& dst_curves() { return *morvane()->warp_geo.dst_curves; }

  // The node's whole frame, through the host's road.
  Zy::Image::ImagePlane render(
      int threads = 0, const Zy::Image::OutputContext& context = Zy::Image::OutputContext()) {
    Zy::Host::RenderOptions options;
    options.threads = threads;
    return Zy::Host::render(*morvane(), context, Zy::Image::Mask_RGBA, options);
  }

  // Both curve knobs, curve i of the destination the source's curve i.
  void set_curve_pairs(const std::vector<Zarn::Morvane::Stroke>& src,
                       const std::vector<Zarn::Morvane::Stroke>& dst) {
    set_curves("srcgrid", src);
    set_curves("dstgrid", dst);
  }

  // Curves over the eye, each destination curve the source one moved by (dx, dy).
  void move_every_curve(float dx, float dy) {
    const std::vector<Zarn::Morvane::Stroke> curves = {
        polyline({40, 30, 120, 30, 120, 90, 40, 90}, true),
        polyline({60, 50, 100, 70}, false),
        polyline({20, 100, 80, 110, 140, 100}, false),
    };
    std::vector<Zarn::Morvane::Stroke> moved_curves;
    for (const auto& c : curves) moved_curves.push_back(moved(c, dx, dy));
    set_curve_pairs(curves, moved_curves);
  }

  std::unique_ptr<Zy::Host::PlaneSource> photo;  // outlives the node that reads it
  std::unique_ptr<Zy::Host::Node> gradient_node;
};

}  // namespace morvane_test
