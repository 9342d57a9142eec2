// SPDX-License-Identifier: Apache-2.0
// Test fixture: a Morvane node on a constant input, shown in the host's
// viewer at zoom 1 with its image's bottom-left corner at the viewer's, so
// curve coordinates are viewer pixels. Input goes through the viewer's event
// dispatch as a person's would; drawing goes to real OpenGL offscreen and
// is read back as pixels.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Zy/Host/GeneratedSources.h"
#include "Zy/Host/Node.h"
#include "Zy/Host/OffscreenGL.h"
#include "Zy/Host/Viewer.h"
#include "curves/grid_knob.h"
#include "node/morvane_iop.h"
#include "viewer/handle_index.h"
#include "viewer/modifier_latch.h"
#include "viewer/point_editing.h"
#include "viewer/transform_jack.h"

namespace morvane_viewer_test {

using namespace Zy::Host;
using Zarn::Morvane::ControlPoint;
using Zarn::Morvane::Grid_Knob;
using Zarn::Morvane::StrokeSet;

using Rgb = std::array<int, 3>;
constexpr Rgb kBackground{0x33, 0x33, 0x33};
constexpr Rgb kSourceRgb{0xff, 0xaa, 0xaa};
constexpr Rgb kMaskRgb{0xaa, 0xff, 0xaa};
constexpr Rgb kWhite{0xff, 0xff, 0xff};
constexpr Rgb kBlack{0, 0, 0};

// One display and context for the program: making them costs far more than
// a test.
inline OffscreenGL& gl() {
  static OffscreenGL context(64, 64);
  return context;
}

class Picture {
 public:
  Picture(int width, int height, std::vector<uint8_t> rgba)
      : width_(width), height_(height), rgba_(std::move(rgba)) {}
  // Column x, row y from the bottom.
  Rgb at(int x, int y) const {
    const size_t k = (static_cast<size_t>(y) * static_cast<size_t>(width_) + x) * 4;
    return {rgba_[k], rgba_[k + 1], rgba_[k + 2]};
  }
  int width() const { return width_; }
  int height() const { return height_; }
  bool operator==(const Picture& o) const { return rgba_ == o.rgba_; }

 private:
  int width_, height_;
  std::vector<uint8_t> rgba_;
};

inline ControlPoint point(float x, float y, float in_dx = 0, float in_dy = 0, float out_dx = 0,
                          float out_dy = 0) {
  return ControlPoint{x, y, in_dx, in_dy, out_dx, out_dy, 0};
}

// A curve set from lists of points; `closed` names the closed curves.
inline StrokeSet curves(std::vector<std::vector<ControlPoint>> points,
                        std::set<size_t> closed = {}) {
  StrokeSet set;
  for (size_t i = 0; i < points.size(); ++i) {
    set.curves.emplace_back();
    set.curves.back().points = points[i];
    if (closed.count(i)) set.curves.back().flags = Zarn::Morvane::kStrokeClosed;
  }
  return set;
}

class CurveViewer : public ::testing::Test {
 protected:
  static constexpr int kWidth = 300, kHeight = 200;

  void SetUp() override {
    // The latch is process-wide: a Ctrl+Alt press of an earlier test must
    // not make this test's first press create points.
    Zarn::Morvane::latch_modifiers(0);
    node = std::make_unique<Zy::Host::Node>("Morvane", "Morvane1");
    input = std::make_unique<Zy::Host::Node>("Constant", "Constant1");
    ASSERT_TRUE(input->set_knob("width", std::to_string(kWidth)));
    ASSERT_TRUE(input->set_knob("height", std::to_string(kHeight)));
    morvane()->set_input(0, static_cast<ConstantSource*>(input->op()));
    node->knobs();
    src().current_curves.curves.clear();
    dst().current_curves.curves.clear();
    // Only the source knob shows handles unless a test shows both; the
    // destination knob still takes the partner's share of every edit.
    dst().hide_flag = true;
    viewer.set_node(node.get());
    viewer.set_size(kWidth, kHeight);
    viewer.set_view(1.0f, Zy::Image::Vector2(0.0f, 0.0f));
    viewer.set_menu_chooser([this](const Menu&, float, float) { return menu_answer; });
  }

  Zarn::Morvane::MorvaneIop* morvane() const {
    return static_cast<Zarn::Morvane::MorvaneIop*>(node->op());
  }
  Grid_Knob& src() const { return *morvane()->src_knob; }
  Grid_Knob& dst() const { return *morvane()->dst_knob; }
  const ControlPoint& src_point(size_t i, size_t j) const {
    return src().current_curves.curves.at(i).points.at(j);
  }

  Picture draw() {
    gl().make_current();
    gl().resize(viewer.width(), viewer.height());
    viewer.draw();
    return Picture(gl().width(), gl().height(), gl().read_rgba());
  }

  // Pointer input at image positions (the knob's curve coordinates).
  Zy::Image::Vector2 screen(float x, float y) const {
    return viewer.to_viewer(Zy::Image::Vector2(x, y));
  }
  bool press(float x, float y, int state = 0, int button = 1) {
    const auto p = screen(x, y);
    return viewer.press(p.x, p.y, button, state);
  }
  bool drag(float x, float y, int state = 0) {
    const auto p = screen(x, y);
    return viewer.drag(p.x, p.y, state);
  }
  bool release(float x, float y, int state = 0) {
    const auto p = screen(x, y);
    return viewer.release(p.x, p.y, state);
  }
  // Press, drag to (x1, y1) and release there.
  void press_drag(float x0, float y0, float x1, float y1, int state = 0) {
    press(x0, y0, state);
    drag(x1, y1, state);
    release(x1, y1, state);
  }
  void click(float x, float y, int state = 0, int button = 1) {
    press(x, y, state, button);
    release(x, y, state);
  }
  bool text(float x, float y, const std::string& s) {
    const auto p = screen(x, y);
    return viewer.text(p.x, p.y, s);
  }

  HandleKey point_key(const Grid_Knob& k, int curve, int point) const {
    return HandleKey{&k, Zarn::Morvane::point_callback, Zarn::Morvane::point_handle(curve, point)};
  }
  void select(int curve, int point) { viewer.select(point_key(src(), curve, point)); }

  // (kind, callback, index) of every handle the source knob registers in a
  // drawing pass.
  using Registration = std::tuple<int, Zy::Image::HandleCallback, int>;
  std::set<Registration> registrations() {
    std::set<Registration> out;
    for (const Handle& h : viewer.registered_handles().handles())
      if (h.knob == &src()) out.insert({h.kind, h.callback, h.index});
    return out;
  }

  std::unique_ptr<Zy::Host::Node> input, node;
  Viewer viewer;
  int menu_answer = 0;
};

}  // namespace morvane_viewer_test
