// SPDX-License-Identifier: Apache-2.0
// The transform jack: drawn around two or more selected points, reset with
// a new snapshot when the selection count or the curves' structure changes,
// and its handles' drags with their snapping, clamping and unwrapping.
#include "transform_jack.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Zy/Image/GL.h"
#include "grid_viewer_knob.h"
#include "handle_index.h"
#include "handle_text.h"
#include "modifier_latch.h"
#include "point_editing.h"

namespace Zarn::Morvane {

namespace {

using Zy::Image::Knob;
using Zy::Image::Matrix4;
using Zy::Image::Vector2;
using Zy::Image::Vector3;
using Zy::Image::ViewerContext;

constexpr int kAnyModifier = Zy::Image::SHIFT | Zy::Image::CTRL | Zy::Image::ALT;
constexpr double kQuarterTurn = 1.5707963267948966;

// Taken at the press on the rotation line and on the circle, shared by all
// knobs (one gesture at a time).
double press_axis_angle = 0.0;
double press_scale_ratio = 1.0;

Grid_Knob& grid(Knob* knob) {
  return *static_cast<Grid_Knob*>(knob);
}

bool snapping(const ViewerContext* ctx) {
  return (ctx->state_ & kAnyModifier) == 0;
}

// Scale along one axis from a pointer coordinate, rounded to three decimals.
double rounded_scale(double coordinate, double zoom) {
  const double radius = 30.0 / std::sqrt(zoom);
  return std::floor(coordinate / radius * 1000.0 + 0.5) / 1000.0;
}

using SelectedPoints = std::vector<std::pair<int, ControlPoint>>;

bool same_point(const ControlPoint& a, const ControlPoint& b) {
  return a.x == b.x && a.y == b.y && a.in_dx == b.in_dx && a.in_dy == b.in_dy &&
         a.out_dx == b.out_dx && a.out_dy == b.out_dy && a.flags == b.flags;
}

bool same_points(const SelectedPoints& a, const SelectedPoints& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto& p, auto& q) {
           return p.first == q.first && same_point(p.second, q.second);
         });
}

// The selected points of the current curves with their handle indices.
SelectedPoints selected_points(const Grid_Knob& k, ViewerContext* ctx) {
  SelectedPoints points;
  for (size_t i = 0; i < k.current_curves.curves.size(); ++i)
    for (size_t j = 0; j < k.current_curves.curves[i].points.size(); ++j) {
      const int index = point_handle(static_cast<int>(i), static_cast<int>(j));
      if (k.is_selected(ctx, point_callback, index))
        points.emplace_back(index, k.current_curves.curves[i].points[j]);
    }
  return points;
}

// The shared ending of the recomputing drags: the selected points of the
// current curves become their snapshot points through the jack matrix. A
// point the snapshot does not have is left alone, so a snapshot that a
// structural edit outdated between a reset and a drag is never read past.
bool apply_jack(Grid_Knob& k, ViewerContext* ctx) {
  // The knob's text before the move, so that the move can be undone (a
  // press's drags join one step).
  k.new_undo(nullptr);
  const Matrix4 m = jack_matrix(k);
  for (size_t i = 0; i < k.current_curves.curves.size(); ++i) {
    for (size_t j = 0; j < k.current_curves.curves[i].points.size(); ++j) {
      if (!k.is_selected(ctx, point_callback,
                         point_handle(static_cast<int>(i), static_cast<int>(j))))
        continue;
      if (i >= k.jack_snapshot.curves.size() || j >= k.jack_snapshot.curves[i].points.size())
        continue;
      const ControlPoint& from = k.jack_snapshot.curves[i].points[j];
      ControlPoint& to = k.current_curves.curves[i].points[j];
      const Vector2 p = m.transform(Vector2(from.x, from.y));
      const Vector2 in = m.vtransform(Vector2(from.in_dx, from.in_dy));
      const Vector2 out = m.vtransform(Vector2(from.out_dx, from.out_dy));
      to.x = p.x, to.y = p.y;
      to.in_dx = in.x, to.in_dy = in.y;
      to.out_dx = out.x, to.out_dy = out.y;
    }
  }
  remember_jack_points(k, ctx);
  commit_autokey(k, shown_frame(k));
  // The host's announcement only: the cached frame stays, so the next pass
  // does not evaluate the keyshapes over the edit.
  k.Knob::changed();
  return true;
}

void reset_jack(Grid_Knob& k, int count, float min_x, float min_y, float max_x, float max_y,
                SelectedPoints selected) {
  k.jack_center = Vector2((min_x + max_x) * 0.5f, (min_y + max_y) * 0.5f);
  k.jack_offset = Vector2(0.0f, 0.0f);
  k.jack_angle = 0.0f;
  k.jack_axis_angle = 0.0f;
  k.jack_skew = 0.0f;
  k.jack_scale = Vector2(1.0f, 1.0f);
  k.jack_snapshot.curves = k.current_curves.curves;
  k.jack_point_count = count;
  k.jack_written = std::move(selected);
}

}  // namespace

float jack_radians(double degrees) {
  return static_cast<float>(degrees * kQuarterTurn / 90.0);
}

namespace {

// Multiplies the linear part of the jack transform into `m` on the right:
// S(1 / aspect, 1) R(angle + axis) K(skew) S(scale) R(-axis) S(aspect, 1),
// so that scaling and turning happen in square units.
void multiply_jack_linear(Matrix4& m, const Grid_Knob& k) {
  m.scale(static_cast<float>(1.0 / k.pixel_aspect), 1.0f, 1.0f);
  m.rotateZ(jack_radians(k.jack_angle + k.jack_axis_angle));
  m.skew(k.jack_skew);
  m.scale(k.jack_scale.x, k.jack_scale.y, 1.0f);
  m.rotateZ(jack_radians(-k.jack_axis_angle));
  m.scale(static_cast<float>(k.pixel_aspect), 1.0f, 1.0f);
}

}  // namespace

Matrix4 jack_matrix(const Grid_Knob& k) {
  const Vector2& c = k.jack_center;
  Matrix4 m;
  m.translation(c.x + k.jack_offset.x, c.y + k.jack_offset.y, 0.0f);
  multiply_jack_linear(m, k);
  m.translate(-c.x, -c.y, 0.0f);
  return m;
}

void remember_jack_points(Grid_Knob& k, ViewerContext* ctx) {
  k.jack_written = selected_points(k, ctx);
}

bool same_structure(const StrokeSet& a, const StrokeSet& b) {
  if (a.curves.size() != b.curves.size()) return false;
  for (size_t i = 0; i < a.curves.size(); ++i)
    if (a.curves[i].points.size() != b.curves[i].points.size()) return false;
  return true;
}

int Grid_Viewer_Knob::draw_transform_jack(ViewerContext* ctx) {
  using namespace Zy::Image;
  selected_curve = 0;
  int count = 0;
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  for (size_t i = 0; i < current_curves.curves.size(); ++i) {
    for (size_t j = 0; j < current_curves.curves[i].points.size(); ++j) {
      if (!is_selected(ctx, point_callback, point_handle(static_cast<int>(i), static_cast<int>(j))))
        continue;
      const ControlPoint& p = current_curves.curves[i].points[j];
      if (count == 0) {
        min_x = max_x = p.x, min_y = max_y = p.y;
      } else {
        min_x = std::fmin(min_x, p.x), max_x = std::fmax(max_x, p.x);
        min_y = std::fmin(min_y, p.y), max_y = std::fmax(max_y, p.y);
      }
      ++count;
      selected_curve = static_cast<int>(i);
    }
  }
  if (count < 2) {
    jack_point_count = 0;
    return count;
  }
  // A new snapshot also when the structure changed under the same count
  // (a point added or deleted elsewhere): the drags map snapshot point j of
  // curve i onto current point j of curve i, which must be the same point.
  // And when the selected points are no longer what the jack left, another
  // edit moved them, which the next drag from the old snapshot would undo.
  SelectedPoints selected = selected_points(*this, ctx);
  if (count != jack_point_count || !same_structure(jack_snapshot, current_curves) ||
      !same_points(selected, jack_written))
    reset_jack(*this, count, min_x, min_y, max_x, max_y, std::move(selected));

  const bool pivot_press = ctx->event() == PUSH && latched_ctrl;
  const Matrix4 saved = ctx->modelmatrix;
  Matrix4& m = ctx->modelmatrix;
  m.translate(jack_center.x, jack_center.y, 0.0f);
  if (!pivot_press) {
    glLoadMatrixf(m.array());
    make_handle(POSITION, ctx, jack_translate_callback, 0,
                Vector3(jack_offset.x, jack_offset.y, 0.0f));
  }

  const double root_zoom = std::sqrt(static_cast<double>(ctx->zoom()));
  const float zoom = ctx->zoom();
  m.translate(jack_offset.x, jack_offset.y, 0.0f);
  m.scale(static_cast<float>(1.0 / pixel_aspect), 1.0f, 1.0f);
  m.rotateZ(jack_radians(jack_axis_angle));
  glLoadMatrixf(m.array());
  const float rotate_length = static_cast<float>(jack_scale.x * 90.0 / root_zoom);
  const float a = jack_radians(jack_angle);
  begin_handle(SHAPE, ctx, jack_rotate_callback, 0);
  glBegin(GL_LINES_MODE);
  glVertex2f(0.0f, 0.0f);
  glVertex2f(rotate_length * std::cos(a), rotate_length * std::sin(a));
  glEnd();
  end_handle(ctx);

  m.rotateZ(a);
  glLoadMatrixf(m.array());
  const float skew_length = static_cast<float>(jack_scale.y * 50.0 / root_zoom);
  if (std::fabs(zoom * skew_length) > 3.0f) {
    begin_handle(SHAPE, ctx, jack_skew_callback, 0);
    glBegin(GL_LINES_MODE);
    glVertex2f(-jack_skew * skew_length, -skew_length);
    glVertex2f(jack_skew * skew_length, skew_length);
    glEnd();
    end_handle(ctx);
  }

  m.skew(jack_skew);
  glLoadMatrixf(m.array());
  const float radius = static_cast<float>(30.0 / root_zoom);
  const int mirrored = (jack_scale.x < 0 ? 1 : 0) + (jack_scale.y < 0 ? 2 : 0);
  begin_handle(SHAPE, ctx, jack_scale_callback, mirrored);
  glScalef(jack_scale.x, jack_scale.y, 1.0f);
  gl_circlef(0.0f, 0.0f, 0.0f, 2.0f * radius, 0.0f, false, 1.0f);
  end_handle(ctx);
  glLoadMatrixf(m.array());

  if (std::fabs(zoom * radius * jack_scale.y) > 3.0f) {
    make_handle(POSITION, ctx, jack_scale_y_callback, 0,
                Vector3(0.0f, radius * jack_scale.y, 0.0f));
    make_handle(POSITION, ctx, jack_scale_y_callback, 1,
                Vector3(0.0f, -radius * jack_scale.y, 0.0f));
  }
  if (std::fabs(zoom * radius * jack_scale.x) > 3.0f) {
    make_handle(POSITION, ctx, jack_scale_x_callback, 0,
                Vector3(radius * jack_scale.x, 0.0f, 0.0f));
    make_handle(POSITION, ctx, jack_scale_x_callback, 1,
                Vector3(-radius * jack_scale.x, 0.0f, 0.0f));
  }

  if (pivot_press) {
    m.scale(jack_scale.x, jack_scale.y, 1.0f);
    m.rotateZ(jack_radians(-jack_axis_angle));
    m.scale(static_cast<float>(pixel_aspect), 1.0f, 1.0f);
    m.translate(-jack_center.x, -jack_center.y, 0.0f);
    glLoadMatrixf(m.array());
    make_handle(POSITION, ctx, jack_pivot_callback, 0, Vector3(jack_center.x, jack_center.y, 0.0f));
  }

  ctx->modelmatrix = saved;
  glLoadMatrixf(saved.array());
  return count;
}

bool jack_translate_callback(ViewerContext* ctx, Knob* knob, int) {
  Grid_Knob& k = grid(knob);
  // Outside a Ctrl press the jack's centre on screen is this handle (the
  // pivot handle exists only during that press), so text handed to the
  // centre arrives here.
  if (ctx->event() == Zy::Image::TEXT) return read_jack_text(k, ctx);
  if (ctx->event() != Zy::Image::DRAG) return false;
  k.jack_offset = Vector2(ctx->x(), ctx->y());
  return apply_jack(k, ctx);
}

bool jack_rotate_callback(ViewerContext* ctx, Knob* knob, int) {
  Grid_Knob& k = grid(knob);
  if (ctx->event() == Zy::Image::PUSH) {
    press_axis_angle = k.jack_axis_angle;
    return true;
  }
  if (ctx->event() != Zy::Image::DRAG) return false;
  float x = ctx->x(), y = ctx->y();
  if (k.jack_scale.x < 0) x = -x, y = -y;
  float deg = static_cast<float>(static_cast<double>(std::atan2(y, x) * 90.0f) / kQuarterTurn);
  if (snapping(ctx)) {
    if (std::fabs(deg) < 5.0f) deg = 0.0f;
    if (std::fabs(std::fabs(deg) - 90.0f) < 5.0f) deg = deg < 0.0f ? -90.0f : 90.0f;
    if (std::fabs(std::fabs(deg) - 180.0f) < 5.0f) deg = 180.0f;
  }
  // Follow the current angle through whole turns instead of jumping at 180.
  const float a = k.jack_angle;
  while (a > deg + 180.1f) deg += 360.0f;
  while (deg - 180.1f > a) deg -= 360.0f;
  if (!latched_ctrl) {
    k.jack_angle = deg;
    return apply_jack(k, ctx);
  }
  while (deg > 180.0f) deg -= 360.0f;
  while (deg < -180.0f) deg += 360.0f;
  k.jack_axis_angle = static_cast<float>(press_axis_angle - a + deg);
  // With a uniform scale and no skew the matrix does not depend on the axes.
  if (k.jack_scale.x == k.jack_scale.y && k.jack_skew == 0.0f) return true;
  return apply_jack(k, ctx);
}

bool jack_skew_callback(ViewerContext* ctx, Knob* knob, int) {
  if (ctx->event() != Zy::Image::DRAG) return false;
  Grid_Knob& k = grid(knob);
  if (ctx->y() == 0.0f) return true;
  float skew = ctx->x() / ctx->y();
  if (!(skew >= -4.0f)) {
    skew = -4.0f;  // also a NaN
  } else if (skew > 4.0f) {
    skew = 4.0f;
  }
  if (snapping(ctx) && std::fabs(skew) < 0.1f) skew = 0.0f;
  k.jack_skew = skew;
  return apply_jack(k, ctx);
}

bool jack_scale_callback(ViewerContext* ctx, Knob* knob, int index) {
  Grid_Knob& k = grid(knob);
  if (ctx->event() == Zy::Image::PUSH) {
    press_scale_ratio = k.jack_scale.y / k.jack_scale.x;
    return false;
  }
  if (ctx->event() != Zy::Image::DRAG) return false;
  const double r = press_scale_ratio;
  // A circle flattened to a line (a zero or infinite ratio) cannot be scaled
  // uniformly: the distance would divide by zero.
  if (!(r != 0.0 && std::isfinite(r))) return true;
  const float x = ctx->x(), y = ctx->y();
  const float xx = x * x, yy = y * y;
  const float rr = static_cast<float>(r) * static_cast<float>(r);
  const double d = std::sqrt(static_cast<double>(xx) + static_cast<double>(yy) / rr);
  double s = rounded_scale(d, ctx->zoom());
  if (!(s > 0.0) || !std::isfinite(s)) return true;
  if (snapping(ctx) && s > 0.9 && s < 1.1) s = 1.0;
  k.jack_scale.x = static_cast<float>((index & 1) ? -s : s);
  k.jack_scale.y = static_cast<float>(r * k.jack_scale.x);
  return apply_jack(k, ctx);
}

namespace {

// One axis handle: `along` is the pointer coordinate on the axis, `other` the
// scale of the other axis, which a scale within 10% of it snaps to.
float axis_scale(const ViewerContext* ctx, float along, float other, int index) {
  double s = rounded_scale(along, ctx->zoom());
  if (index == 1) s = -s;
  if (snapping(ctx)) {
    const double ratio = std::fabs(s / other);
    if (ratio > 0.9 && ratio < 1.1) s = std::copysign(std::fabs(static_cast<double>(other)), s);
  }
  return static_cast<float>(s);
}

}  // namespace

bool jack_scale_x_callback(ViewerContext* ctx, Knob* knob, int index) {
  if (ctx->event() != Zy::Image::DRAG) return false;
  Grid_Knob& k = grid(knob);
  k.jack_scale.x = axis_scale(ctx, ctx->x(), k.jack_scale.y, index);
  return apply_jack(k, ctx);
}

bool jack_scale_y_callback(ViewerContext* ctx, Knob* knob, int index) {
  if (ctx->event() != Zy::Image::DRAG) return false;
  Grid_Knob& k = grid(knob);
  k.jack_scale.y = axis_scale(ctx, ctx->y(), k.jack_scale.x, index);
  return apply_jack(k, ctx);
}

bool jack_pivot_callback(ViewerContext* ctx, Knob* knob, int) {
  Grid_Knob& k = grid(knob);
  if (ctx->event() == Zy::Image::TEXT) return read_jack_text(k, ctx);
  if (ctx->event() != Zy::Image::DRAG) return false;
  const Vector2 p(ctx->x(), ctx->y());
  const Vector2 d = p - k.jack_center;
  if (d.x == 0.0f && d.y == 0.0f) return false;
  k.jack_center = p;
  // The offset that keeps M(snapshot) where it is about the new pivot:
  // offset += A d - d, A the linear part of M.
  Matrix4 a = Matrix4::identity();
  multiply_jack_linear(a, k);
  a.translate(d.x, d.y, 0.0f);
  const Vector2 moved = a.transform(Vector2(0.0f, 0.0f));
  k.jack_offset = k.jack_offset + moved - d;
  return true;
}

}  // namespace Zarn::Morvane
