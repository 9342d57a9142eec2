// SPDX-License-Identifier: Apache-2.0
// The curve knob's drawing passes: labels, segments, point markers and the
// tangents of selected points, each registered as a handle, then the
// transform jack and the Ctrl+Alt handle that takes a press anywhere.
#include <cstdio>

#include "Zy/Image/Format.h"
#include "Zy/Image/GL.h"
#include "curve_edits.h"
#include "grid_viewer_knob.h"
#include "handle_index.h"
#include "modifier_latch.h"
#include "point_editing.h"

namespace Zarn::Morvane {

namespace {

using Zy::Image::Knob;
using Zy::Image::Vector3;
using Zy::Image::ViewerContext;

// Draws the knob's curves in the viewer and registers their parts as handles. draw_viewer_handles
// sets the matrix, evaluates the knob at the current frame and calls draw_curves, which reads
// current_curves afresh in each pass. Every segment, point and tangent is registered with a
// callback and a number built from its indices. The shadow event runs through the same passes with
// black in place of the curve colours.
constexpr unsigned kBlack = 0;
constexpr unsigned kTangentColour = 0xffffff00;
const Vector3 kOrigin(0.0f, 0.0f, 0.0f);

}  // namespace

void Grid_Viewer_Knob::draw_viewer_handles(ViewerContext* ctx) {
  if (ctx->event() < Zy::Image::DRAW_OPAQUE) return;
  // The context's matrix and GL's are both changed below and both put back at the end, so that
  // later drawing finds them as they were.
  const Zy::Image::Matrix4 saved = ctx->modelmatrix;
  uiContext().to_proxy(ctx->modelmatrix);
  Zy::Image::glLoadMatrixf(ctx->modelmatrix.array());
  evaluate(uiContext().frame());
  // Without an input the pixels are taken as square.
  const Zy::Image::Format* format = input_format();
  pixel_aspect = format ? format->pixel_aspect() : 1.0;
  if (ctx->event() == Zy::Image::PUSH) latch_modifiers(ctx->state_);
  draw_curves(ctx);
  ctx->modelmatrix = saved;
  Zy::Image::glLoadMatrixf(saved.array());
}

// Sizes are read again on every iteration, not kept: a host may call back
// into the knob from inside a registration.
void Grid_Viewer_Knob::draw_curves(ViewerContext* ctx) {
  using namespace Zy::Image;
  const int event = ctx->event();
  if (event < DRAW_OPAQUE || !node()) return;
  const bool shadow = event == DRAW_SHADOW;
  const unsigned knob_colour = shadow ? kBlack : current_curves.colour;
  const unsigned mask_colour = shadow ? kBlack : kMaskColour;
  // Mode 2 leaves curve 0 out of every pass, mode 1 draws it in the mask colour with the label
  // "mask", and mode 0 treats it as an ordinary curve. Labels follow the index, so with a mask the
  // next curve is still "2".
  const size_t first = mask_mode == 2 ? 1 : 0;
  auto curve_colour = [&](size_t i) {
    return i == 0 && mask_mode != 0 ? mask_colour : knob_colour;
  };
  // Dividing by the zoom keeps the gap the same on screen: 2 units at zoom 2, 8 at zoom 0.5.
  const float label_offset = 4.0f / ctx->zoom();

  for (size_t i = 0; i < current_curves.curves.size(); ++i) {
    if (current_curves.curves[i].points.empty()) continue;
    const ControlPoint p = current_curves.curves[i].points[0];
    if (i > 0 || mask_mode == 0) {
      char label[16];
      std::snprintf(label, sizeof label, "%d", static_cast<int>(i) + 1);
      glColor(knob_colour);
      gl_text(label, p.x + label_offset, p.y + label_offset, 0.0f);
    } else if (mask_mode == 1) {
      glColor(mask_colour);
      gl_text("mask", p.x + label_offset, p.y + label_offset, 0.0f);
    }
  }

  for (size_t i = first; i < current_curves.curves.size(); ++i) {
    glColor(curve_colour(i));
    for (int s = 0; s < segment_count(current_curves.curves[i]); ++s) {
      const Stroke& curve = current_curves.curves[i];
      // The end points are copied, not referenced, because a call back during begin_handle could
      // change the curve's points.
      const ControlPoint a = curve.points[static_cast<size_t>(s)];
      const ControlPoint e = curve.points[static_cast<size_t>(segment_end(curve, s))];
      begin_handle(SHAPE, ctx, segment_callback, segment_handle(static_cast<int>(i), s), kOrigin);
      glBegin(GL_LINE_STRIP_MODE);
      glVertex2f(a.x, a.y);
      gl_bezierf(a.x, a.y, a.x + a.out_dx, a.y + a.out_dy, e.x + e.in_dx, e.y + e.in_dy, e.x, e.y,
                 ctx->zoom());
      glEnd();
      end_handle(ctx);
    }
  }

  for (size_t i = first; i < current_curves.curves.size(); ++i) {
    glColor(curve_colour(i));
    for (size_t j = 0; j < current_curves.curves[i].points.size(); ++j) {
      const ControlPoint p = current_curves.curves[i].points[j];
      make_handle(SELECTABLE, ctx, point_callback,
                  point_handle(static_cast<int>(i), static_cast<int>(j)), Vector3(p.x, p.y, 0.0f));
    }
  }

  // In the shadow event the colour set last, black, stays in force for the tangents.
  if (event == DRAW_LINES) glColor(kTangentColour);

  for (size_t i = first; i < current_curves.curves.size(); ++i) {
    for (size_t j = 0; j < current_curves.curves[i].points.size(); ++j) {
      const int index = point_handle(static_cast<int>(i), static_cast<int>(j));
      if (!is_selected(ctx, point_callback, index)) continue;
      auto tangent = [&](int part, float dx, float dy, float x, float y) {
        make_handle(POSITION, ctx, point_callback, index + part, Vector3(x + dx, y + dy, 0.0f));
        glBegin(GL_LINES_MODE);
        glVertex2f(x, y);
        glVertex2f(x + dx, y + dy);
        glEnd();
      };
      // Whatever both tangents need is read before the first one is registered, since `curve` may
      // not stay valid past that call.
      const Stroke& curve = current_curves.curves[i];
      const ControlPoint p = curve.points[j];
      const bool closed = curve.closed();
      const bool last = j + 1 == curve.points.size();
      // An open curve has no segment after its last point or before its first, so those tangents
      // are left out.
      if (!last || closed) tangent(kOutTangentPart, p.out_dx, p.out_dy, p.x, p.y);
      if (j > 0 || closed) tangent(kInTangentPart, p.in_dx, p.in_dy, p.x, p.y);
    }
  }

  if (event == DRAG) return;
  const int selected = draw_transform_jack(ctx);
  // The jack's return value picks the callback below: non-zero appends a point, zero starts a new
  // curve.
  if (creation_latched()) {
    begin_handle(ANYWHERE, ctx, selected != 0 ? append_point_callback : new_curve_callback, 0,
                 kOrigin);
  }
}

}  // namespace Zarn::Morvane
