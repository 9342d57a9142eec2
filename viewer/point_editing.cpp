// SPDX-License-Identifier: Apache-2.0
// Point and tangent drags, nudges, segment insertion, new curves and points
// added to the start of the selected curve.
#include "point_editing.h"

#include <cmath>

#include "curve_edits.h"
#include "curve_menu.h"
#include "curves/grid_knob.h"
#include "edit_messages.h"
#include "handle_index.h"
#include "handle_text.h"
#include "modifier_latch.h"

namespace Zarn::Morvane {

namespace {

using Zy::Image::Knob;
using Zy::Image::Vector3;
using Zy::Image::ViewerContext;

constexpr int kCreateButton = 1;
constexpr int kMenuButton = 3;

Grid_Knob& grid(Knob* knob) {
  return *static_cast<Grid_Knob*>(knob);
}

// The tangent opposite the dragged one: mirrored with Shift, turned to stay
// collinear at its own length without Shift or Ctrl, left alone with Ctrl.
void follow_tangent(float dx, float dy, float& ox, float& oy, bool mirror, bool smooth) {
  if (mirror) {
    ox = -dx, oy = -dy;
  } else if (smooth) {
    const float length = std::hypot(ox, oy);
    const float theta = std::atan2(-dy, -dx);
    ox = length * std::cos(theta), oy = length * std::sin(theta);
  }
}

// Smoothing of curve c in the current curves and every keyshape.
void smooth_everywhere(Grid_Knob& k, int c) {
  smooth_first_points(k.current_curves, c);
  for_each_keyshape(k.keyshapes, [&](StrokeSet& key) { smooth_first_points(key, c); });
}

// Splits segment s of curve c at t in the current curves and in every
// keyshape that has that segment, then announces it.
void split_everywhere(Grid_Knob& k, int c, int s, float t) {
  if (valid_segment(k.current_curves, c, s))
    split_segment(k.current_curves.curves[static_cast<size_t>(c)], s, t);
  for_each_keyshape(k.keyshapes, [&](StrokeSet& key) {
    if (valid_segment(key, c, s)) split_segment(key.curves[static_cast<size_t>(c)], s, t);
  });
  k.changed();
}

// A new curve holding the template point, in the current curves and every
// keyshape (the keyshape's own last curve); returns the current curves' new
// curve index.
int add_curve_everywhere(Grid_Knob& k, const Zarn::Morvane::ControlPoint& p) {
  const int m = static_cast<int>(k.current_curves.curves.size());
  append_empty_curve(k.current_curves);
  for_each_keyshape(k.keyshapes, [](StrokeSet& key) { append_empty_curve(key); });
  k.changed();
  k.new_undo(nullptr);
  insert_first_point(k.current_curves, m, p);
  for_each_keyshape(k.keyshapes, [&](StrokeSet& key) {
    insert_first_point(key, static_cast<int>(key.curves.size()) - 1, p);
  });
  k.changed();
  return m;
}

// A template point inserted at the start of curve e everywhere, then the
// smoothing of its first points, with the undo phases between.
void prepend_everywhere(Grid_Knob& k, int e, const ControlPoint& p) {
  insert_first_point(k.current_curves, e, p);
  for_each_keyshape(k.keyshapes, [&](StrokeSet& key) { insert_first_point(key, e, p); });
  k.changed();
  k.new_undo(nullptr);
  smooth_everywhere(k, e);
  k.changed();
}

}  // namespace

double shown_frame(const Grid_Knob& k) {
  return k.cached_frame == kNoCachedFrame ? k.uiContext().frame() : k.cached_frame;
}

void commit_autokey(Grid_Knob& k, double frame) {
  if (k.autokey_flag) set_keyshape(k.keyshapes, frame, k.current_curves);
}

void open_structural_undo(Grid_Knob& k) {
  k.new_undo(nullptr);
  if (k.partner_knob) k.partner_knob->extra_undo();
  k.new_undo(nullptr);
}

bool point_callback(ViewerContext* ctx, Knob* knob, int index) {
  if (ctx->event() == Zy::Image::TEXT) return read_point_text(grid(knob), ctx, index);
  return point_event(&grid(knob), ctx, index);
}

bool point_event(Grid_Knob* knob, ViewerContext* ctx, int index) {
  using namespace Zy::Image;
  Grid_Knob& k = *knob;
  k.new_undo(nullptr);
  if (!has_any_point(k.current_curves)) return false;
  const PointHandle h = decode_point_handle(index);
  if (ctx->event() == PUSH && ctx->key_ == kMenuButton)
    return run_curve_menu(k, ctx, h.curve, h.point);
  if (!valid_point(k.current_curves, h.curve, h.point)) return false;
  // The frame shown when the event arrived: the announcements below forget
  // the cached frame, and the key must land where the user is looking.
  const double frame = shown_frame(k);

  ControlPoint& p =
      k.current_curves.curves[static_cast<size_t>(h.curve)].points[static_cast<size_t>(h.point)];
  double rx = p.x, ry = p.y;
  if (h.part == kOutTangentPart) rx += p.out_dx, ry += p.out_dy;
  if (h.part == kInTangentPart) rx += p.in_dx, ry += p.in_dy;

  switch (ctx->event()) {
    case KEY:
      if (!ctx->nudgeTransform(rx, ry, 1.0, nullptr, nullptr)) return false;
      k.new_undo(&Knob::nudgeController);
      break;
    case DRAG:
      rx = ctx->x(), ry = ctx->y();
      break;
    case PUSH:
      if (h.part != kSmoothedPointPart) return false;
      break;
    default:
      return false;
  }

  const bool mirror = (ctx->state_ & SHIFT) != 0;
  const bool smooth = (ctx->state_ & (SHIFT | CTRL)) == 0;
  switch (h.part) {
    case kPointPart:
    case kSmoothedPointPart:
      p.x = static_cast<float>(rx), p.y = static_cast<float>(ry);
      if (h.part == kSmoothedPointPart) smooth_first_points(k.current_curves, h.curve);
      break;
    case kOutTangentPart:
      p.out_dx = static_cast<float>(rx - p.x), p.out_dy = static_cast<float>(ry - p.y);
      follow_tangent(p.out_dx, p.out_dy, p.in_dx, p.in_dy, mirror, smooth);
      break;
    case kInTangentPart:
      p.in_dx = static_cast<float>(rx - p.x), p.in_dy = static_cast<float>(ry - p.y);
      follow_tangent(p.in_dx, p.in_dy, p.out_dx, p.out_dy, mirror, smooth);
      break;
    default:
      break;
  }
  commit_autokey(k, frame);
  k.changed();
  return true;
}

bool segment_callback(ViewerContext* ctx, Knob* knob, int index) {
  using namespace Zy::Image;
  if (!creation_latched()) return false;
  Grid_Knob& k = grid(knob);
  const SegmentHandle h = decode_segment_handle(index);
  const int created = point_handle(h.curve, h.segment + 1);
  if (ctx->event() == DRAG) {
    point_event(&k, ctx, created);
    return true;
  }
  if (ctx->event() != PUSH) return false;

  float t = 0.5f;
  if (valid_segment(k.current_curves, h.curve, h.segment)) {
    const Stroke& curve = k.current_curves.curves[static_cast<size_t>(h.curve)];
    t = nearest_parameter(segment_bezier(curve, h.segment), ctx->x(), ctx->y());
  }
  open_structural_undo(k);
  split_everywhere(k, h.curve, h.segment, t);
  if (Grid_Knob* partner = k.partner_knob) {
    partner->new_undo(nullptr);
    split_everywhere(*partner, h.curve, h.segment, t);
  }
  k.make_handle(Knob::HANDOVER, ctx, point_callback, created, Vector3(ctx->x(), ctx->y(), 0.0f));
  report_edit(k, "Inserted " + point_name(h.curve, h.segment + 1) + ".");
  return true;
}

bool new_curve_callback(ViewerContext* ctx, Knob* knob, int) {
  using namespace Zy::Image;
  Grid_Knob& k = grid(knob);
  if (ctx->event() == DRAG) {
    point_event(&k, ctx, point_handle(static_cast<int>(k.current_curves.curves.size()) - 1, 0));
    return true;
  }
  if (ctx->event() != PUSH) return false;
  const ControlPoint p = new_point_template(ctx->x(), ctx->y());
  open_structural_undo(k);
  int curve = add_curve_everywhere(k, p);
  if (Grid_Knob* partner = k.partner_knob) {
    partner->new_undo(nullptr);
    curve = add_curve_everywhere(*partner, p);
  }
  k.make_handle(Knob::HANDOVER, ctx, point_callback, point_handle(curve, 0),
                Vector3(ctx->x(), ctx->y(), 0.0f));
  report_edit(k, "Started " + curve_name(curve) + ".");
  return true;
}

bool append_point_callback(ViewerContext* ctx, Knob* knob, int) {
  using namespace Zy::Image;
  Grid_Knob& k = grid(knob);
  const int e = k.selected_curve;
  const int event = ctx->event();
  if (!(ctx->key_ == kCreateButton && latched_alt && latched_ctrl)) {
    if (event != PUSH && event != DRAG) return false;
    point_event(&k, ctx, point_handle(e, 0, kSmoothedPointPart));
    return true;
  }
  // The frame shown when the event arrived, for the keys below: the
  // announcements forget the cached frame.
  const double frame = shown_frame(k);
  if (event == PUSH) {
    const ControlPoint p = new_point_template(ctx->x(), ctx->y());
    open_structural_undo(k);
    prepend_everywhere(k, e, p);
    commit_autokey(k, frame);
    if (Grid_Knob* partner = k.partner_knob) {
      partner->new_undo(nullptr);
      prepend_everywhere(*partner, e, p);
      if (k.autokey_flag) set_keyshape(partner->keyshapes, frame, partner->current_curves);
    }
    k.make_handle(Knob::HANDOVER, ctx, point_callback, point_handle(e, 0),
                  Vector3(ctx->x(), ctx->y(), 0.0f));
    report_edit(k, "Added a point at the start of " + curve_name(e) + ".");
    return true;
  }
  if (event == DRAG) {
    if (valid_point(k.current_curves, e, 0)) {
      ControlPoint& p = k.current_curves.curves[static_cast<size_t>(e)].points[0];
      p.x = ctx->x(), p.y = ctx->y();
    }
    k.new_undo(nullptr);
    k.changed();
    k.new_undo(nullptr);
    smooth_everywhere(k, e);
    k.changed();
    commit_autokey(k, frame);
  }
  return true;
}

}  // namespace Zarn::Morvane
