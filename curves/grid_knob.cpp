// SPDX-License-Identifier: Apache-2.0
// The curve knob's construction and the operations the host calls on it.
#include "grid_knob.h"

#include <string_view>

#include "Zy/Image/Frame.h"
#include "Zy/Image/Hash.h"
#include "Zy/Image/ViewerContext.h"
#include "grid_script.h"

namespace Zarn::Morvane {

namespace {

// Three open curves of three points, 50 pixels apart, with flat tangents a
// third of the way to the neighbours.
void fill_default_grid(StrokeSet& set) {
  constexpr int kSize = 3;
  constexpr float kSpacing = 50.0f;
  constexpr float kOrigin = 100.0f;
  resize_curves(set, kSize);
  for (int i = 0; i < kSize; ++i) {
    std::vector<ControlPoint>& points = set.curves[static_cast<size_t>(i)].points;
    for (int j = 0; j < kSize; ++j) {
      ControlPoint p;
      p.x = kOrigin + kSpacing * static_cast<float>(j);
      // `j` steps along x and `i` along y: the last curve has its points at x 100, 150 and 200,
      // all at y 200.
      p.y = kOrigin + kSpacing * static_cast<float>(i);
      // The in tangent points left and the out tangent right, about 16.67 pixels each, which
      // spaces the control points of a segment evenly along its line.
      p.in_dx = -kSpacing / 3.0f;
      p.out_dx = kSpacing / 3.0f;
      points.push_back(p);
    }
  }
}

}  // namespace

Grid_Knob::Grid_Knob(Zy::Image::Knob_Closure* closure, const StrokeSet* bound, const char* name)
    : Knob(closure, name) {
  if (bound) {
    copy_curves(current_curves, *bound);
    // copy_curves leaves the target's colour alone, so it is taken over separately.
    current_curves.colour = bound->colour;
  } else {
    fill_default_grid(current_curves);
  }
}

Grid_Knob::~Grid_Knob() = default;

bool Grid_Knob::handles_visible(Zy::Image::ViewerContext* ctx) const {
  // A null context skips the mode test and leaves the decision to the knob's own flags.
  if (ctx && ctx->viewer_mode() != 0) return false;
  if (flags() & DISABLED) return false;
  return !hide_flag;
}

void Grid_Knob::changed() {
  // Reset before the base call, so that an evaluation made during that call does not rely on the
  // old frame.
  cached_frame = kNoCachedFrame;
  Knob::changed();
}

void Grid_Knob::store_curves(Zy::Image::StoreType, void* dest, Zy::Image::Hash& hash,
                             const Zy::Image::OutputContext& context) {
  // Must come first, since both the copy and the hash are taken from `current_curves`. A null
  // `dest` still gets its hash. The cast is unchecked: `dest` has to point to a StrokeSet.
  evaluate(context.frame());
  if (dest) copy_curves(*static_cast<StrokeSet*>(dest), current_curves);
  hash_curves(hash, current_curves);
}

void Grid_Knob::append_hash(Zy::Image::Hash& hash, const Zy::Image::OutputContext* context) {
  if (context) evaluate(context->frame());
  hash_curves(hash, current_curves);
}

int Grid_Knob::collect_key_frames(std::set<int>& frames) {
  // Keys that round to the same frame share one entry in `frames`, while the return value still
  // counts them separately.
  for (const auto& key : keyshapes) frames.insert(Zy::Image::rounded_frame(key.first));
  return static_cast<int>(keyshapes.size());
}

bool Grid_Knob::read_script(const char* text) {
  // Null text is read as empty text, which the reader rejects with false. The callback runs
  // changed() after a complete read, so the cached frame is dropped once the new keyshapes are in
  // place.
  return read_grid_script(text ? std::string_view(text) : std::string_view(), current_curves,
                          keyshapes, mask_mode, [this] { changed(); });
}

void Grid_Knob::write_script(std::ostream& out, const char*, bool braces) const {
  // Nothing is evaluated here: the text gets the current curves as last evaluated or edited.
  write_grid_script(out, current_curves, keyshapes, mask_mode, braces);
}

}  // namespace Zarn::Morvane
