// SPDX-License-Identifier: Apache-2.0
// The curve knob: holds one curve set of the node with its keyshapes, and
// gives it to the host to store per frame, hash, list keys, save and load.
// Its viewer side is the subclass Grid_Viewer_Knob (viewer/), which the node
// makes.
#pragma once

#include <iosfwd>
#include <set>
#include <utility>
#include <vector>

#include "Zy/Image/Knob.h"
#include "Zy/Image/Vector2.h"
#include "curve_types.h"
#include "keyshapes.h"

namespace Zarn::Morvane {

class Grid_Knob : public Zy::Image::Knob {
 public:
  // Binds to `bound` (the node's set, may be null): the knob starts with its
  // curves and colour, or with the 3 x 3 default grid when none is given.
  Grid_Knob(Zy::Image::Knob_Closure* closure, const StrokeSet* bound, const char* name);
  ~Grid_Knob() override;

  const char* class_name() const override { return "Grid_Knob"; }
  bool handles_visible(Zy::Image::ViewerContext* ctx) const override;
  // Forgets the cached frame, so the next store, hash or drawing pass
  // evaluates the keyshapes even at the same frame, then tells the host.
  void changed() override;
  // Evaluates the keyshapes for the context's frame, copies the curves into
  // `dest` (the node's StrokeSet) and hashes them.
  void store_curves(Zy::Image::StoreType type, void* dest, Zy::Image::Hash& hash,
                    const Zy::Image::OutputContext& context) override;
  // Hashes the curves of the context's frame, or the current curves as they
  // stand when `context` is null.
  void append_hash(Zy::Image::Hash& hash, const Zy::Image::OutputContext* context) override;
  int collect_key_frames(std::set<int>& frames) override;
  bool read_script(const char* text) override;
  void write_script(std::ostream& out, const char* unused, bool braces) const override;
  bool fixed_true_query() const override { return true; }

  // Brings the current curves up to date for frame t.
  void evaluate(double t) { evaluate_keyshapes(current_curves, cached_frame, keyshapes, t); }

  // Curve data. Plain members: the viewer and the node's commands edit them
  // directly and announce their edits through changed().
  StrokeSet current_curves;
  StrokeSet jack_snapshot;  // the current curves when the transform jack was reset
  // The selected points (handle index, point) as the jack last left them:
  // at its reset, or after its last drag. When the selected points differ,
  // another edit moved them while the jack stood, and the jack resets.
  std::vector<std::pair<int, ControlPoint>> jack_written;
  KeyshapeTable keyshapes;
  Grid_Knob* partner_knob = nullptr;  // the node's other curve knob; not owned
  double cached_frame = kNoCachedFrame;
  bool hide_flag = false;    // while set, no viewer handles are shown
  bool autokey_flag = true;  // while set, every edit sets a keyshape
  int mask_mode = 0;         // 0 no mask, 1 curve 0 drawn as mask, 2 curve 0 hidden

  // Transform jack and point selection.
  int selected_curve = 0;
  int jack_point_count = 0;  // selected points at the last jack reset; 0: no jack
  Zy::Image::Vector2 jack_offset;
  Zy::Image::Vector2 jack_center;
  float jack_angle = 0.0f;       // degrees
  float jack_axis_angle = 0.0f;  // degrees
  float jack_skew = 0.0f;
  Zy::Image::Vector2 jack_scale{1.0f, 1.0f};
  double pixel_aspect = 1.0;
};

}  // namespace Zarn::Morvane
