// SPDX-License-Identifier: Apache-2.0
// libFuzzer target for the text a viewer hands to a curve knob's handles:
// values and keyframes on a point and on the jack centre. Any text must
// leave the curves' structure as it was (text only moves points), every
// key at a finite frame and every point at a finite position (a number
// beyond a float's range is refused, not stored as infinity). Warnings go
// to the standard error stream, which the run's options keep quiet.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Zy/Image/Knob_Closure.h"
#include "curves/grid_knob.h"
#include "viewer/handle_index.h"
#include "viewer/handle_text.h"
#include "viewer/transform_jack.h"

namespace {

using namespace Zarn::Morvane;

struct NoNode : Zy::Image::Knob_Closure {
  NoNode() : Knob_Closure(nullptr, true) {}
  Zy::Image::Knob* knob(int, int, void*, const char*, const char*, const void*) override {
    return nullptr;
  }
};

// A context in which every point is selected, so jack text moves them all.
struct AllSelected : Zy::Image::ViewerContext {
  bool handle_selected(const Zy::Image::Knob*, Zy::Image::HandleCallback, int) const override {
    return true;
  }
};

void check_finite(const StrokeSet& set) {
  for (const Stroke& curve : set.curves)
    for (const ControlPoint& p : curve.points)
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
}

void check(const Grid_Knob& knob, const StrokeSet& shape) {
  if (!same_structure(knob.current_curves, shape)) std::abort();
  check_finite(knob.current_curves);
  for (const auto& key : knob.keyshapes) {
    if (!std::isfinite(key.first) || !same_structure(*key.second, shape)) std::abort();
    check_finite(*key.second);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  NoNode closure;
  Grid_Knob knob(&closure, nullptr, "srcgrid");  // the default 3 x 3 grid
  const StrokeSet shape = knob.current_curves;
  AllSelected ctx;
  ctx.event_ = Zy::Image::TEXT;
  ctx.text_ = text.c_str();
  read_point_text(knob, &ctx, point_handle(1, 2));
  check(knob, shape);
  knob.evaluate(1.0);
  read_jack_text(knob, &ctx);
  check(knob, shape);
  return 0;
}
