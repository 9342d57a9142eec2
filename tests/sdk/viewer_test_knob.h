// SPDX-License-Identifier: Apache-2.0
// A small plug-in-side user of the viewer contract for the host's viewer
// tests: an operator with one knob holding a polyline of points in its own
// coordinates (the viewer's image pixels times `scale`). The knob draws the
// polyline as a shape handle and each point as a selectable handle, and its
// callbacks record every call; a point callback moves its point on a drag or
// a nudge, and asks for the menu on a right-button press.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Zy/Image/Error.h"
#include "Zy/Image/GL.h"
#include "Zy/Image/Knob.h"
#include "Zy/Image/Knob_Closure.h"
#include "Zy/Image/Menu.h"
#include "Zy/Image/Op.h"
#include "Zy/Image/Vector2.h"
#include "Zy/Image/ViewerContext.h"

namespace viewer_test {

using namespace Zy::Image;

struct Call {
  std::string callback;  // "point", "line" or "anywhere"
  int event;
  int index;
  float x, y;  // the pointer in the handle's coordinates
  int key;
  std::string text;
};

class PathKnob : public Knob {
 public:
  PathKnob(Knob_Closure* f, const char* name) : Knob(f, name) {}

  std::vector<Vector2> points;
  unsigned colour = 0xff000000u;  // red
  float scale = 1.0f;             // knob coordinates per image pixel
  bool anywhere = false;          // registers an ANYWHERE handle that adds points
  std::string label;              // drawn with its baseline starting at label_at
  Vector2 label_at;
  std::vector<Call> calls;
  Menu menu;
  int menu_answer = -1;     // the event code after the last menu
  bool drags_fail = false;  // a drag moves its point, then throws

  void draw_viewer_handles(ViewerContext* ctx) override {
    if (ctx->event() < DRAW_OPAQUE) return;
    // The knob's own frame: its coordinates times 1/scale are image pixels.
    Matrix4 m = ctx->modelmatrix;
    m.scale(1.0f / scale, 1.0f / scale);
    glLoadMatrixf(m.array());
    glColor(ctx->event() == DRAW_SHADOW ? 0u : colour);
    if (points.size() > 1) {
      begin_handle(SHAPE, ctx, line_callback, 0);
      glBegin(GL_LINE_STRIP_MODE);
      for (const Vector2& p : points) glVertex2f(p.x, p.y);
      glEnd();
      end_handle(ctx);
    }
    if (!label.empty()) gl_text(label.c_str(), label_at.x, label_at.y);
    for (size_t i = 0; i < points.size(); ++i)
      make_handle(SELECTABLE, ctx, point_callback, static_cast<int>(i),
                  Vector3(points[i].x, points[i].y, 0.0f));
    if (anywhere) begin_handle(ANYWHERE, ctx, anywhere_callback, 0);
    glLoadMatrixf(ctx->modelmatrix.array());
  }

  // The points as script text, so the host's undo steps see them change.
  void write_script(std::ostream& out, const char*, bool) const override {
    for (const Vector2& p : points) out << p.x << ' ' << p.y << ' ';
  }
  bool read_script(const char* text) override {
    std::istringstream in(text);
    points.clear();
    for (float x, y; in >> x >> y;) points.push_back(Vector2(x, y));
    return true;
  }

  void record(const char* name, ViewerContext* ctx, int index) {
    calls.push_back(Call{name, ctx->event(), index, ctx->x(), ctx->y(), ctx->key_,
                         ctx->text_ ? ctx->text_ : ""});
  }

  static bool point_callback(ViewerContext* ctx, Knob* knob, int index) {
    auto* k = static_cast<PathKnob*>(knob);
    k->record("point", ctx, index);
    Vector2& p = k->points.at(static_cast<size_t>(index));
    switch (ctx->event()) {
      case PUSH:
        if (ctx->key_ == 3) {
          ctx->menu(&k->menu);
          k->menu_answer = ctx->event();
        }
        return true;
      case DRAG:
        k->new_undo(nullptr);  // every drag opens a step, as the curve knobs' do
        p = Vector2(ctx->x(), ctx->y());
        if (k->drags_fail) throw Error("The test knob's drag failed.");
        return true;
      case KEY: {
        double x = p.x, y = p.y;
        if (!ctx->nudgeTransform(x, y, 1.0, nullptr, nullptr)) return false;
        p = Vector2(static_cast<float>(x), static_cast<float>(y));
        return true;
      }
      case TEXT:
        return true;
      default:
        return false;
    }
  }

  static bool line_callback(ViewerContext* ctx, Knob* knob, int index) {
    static_cast<PathKnob*>(knob)->record("line", ctx, index);
    return ctx->event() == PUSH;
  }

  // A press adds a point at the pointer and hands the rest of the press to it.
  static bool anywhere_callback(ViewerContext* ctx, Knob* knob, int index) {
    auto* k = static_cast<PathKnob*>(knob);
    k->record("anywhere", ctx, index);
    if (ctx->event() != PUSH) return false;
    k->points.push_back(Vector2(ctx->x(), ctx->y()));
    k->make_handle(HANDOVER, ctx, point_callback, static_cast<int>(k->points.size() - 1),
                   Vector3(ctx->x(), ctx->y(), 0.0f));
    return true;
  }
};

class PathOp : public Op {
 public:
  explicit PathOp(Node* node) : Op(node) {}
  const char* class_name() const override { return "ViewerTestPath"; }
  void knobs(Knob_Closure& f) override {
    PathKnob* made = nullptr;
    if (f.makeKnobs()) made = new PathKnob(&f, "path");
    Knob* declared = f.knob(Custom_Knob, Custom, nullptr, "path", nullptr, made);
    if (auto* k = dynamic_cast<PathKnob*>(declared)) path = k;
  }
  PathKnob* path = nullptr;
};

}  // namespace viewer_test
