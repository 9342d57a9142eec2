// SPDX-License-Identifier: Apache-2.0
// What a viewer hands to the operators and knobs that draw into it: the kind
// of pass or event, the pointer, the keyboard, the zoom and the model-view
// matrix. The host's viewer derives from it and implements the protected
// operations behind Knob::make_handle, begin_handle, end_handle and
// is_selected, and the public menu and nudge operations.
//
// Coordinates. The host loads `modelmatrix` to draw the viewed operator's
// output: it maps (proxy) image pixels, origin at the bottom-left corner of
// the image, to viewer pixels. A knob multiplies its own transform into a copy
// and loads it with glLoadMatrixf before drawing. Every handle remembers the
// matrix loaded when it was registered; its callback receives the pointer
// (x(), y()) in that matrix's coordinates.
//
// Passes and events. The host calls Knob::draw_viewer_handles (through
// Op::build_handles and its knobs) once for each drawing pass and once for
// each event it dispatches:
//   DRAW_SHADOW  4  drawn first, one viewer pixel right of and below the rest;
//                knobs draw in black.
//   DRAW_OPAQUE  3  filled shapes beneath the lines (the host draws it between
//                the shadow and the lines); knobs draw in their own colours.
//   DRAW_LINES   5  the last pass, on top of everything; highlights go here.
//   PUSH 7, DRAG 8, RELEASE 9: a mouse button pressed, the pointer moved with
//                it held, released. key_ is the button (1 left, 2 middle,
//                3 right).
//   KEY 10       a key press; key_ is its key code (below).
//   TEXT 12      the viewer hands text_ to one handle.
// Codes below 3 are events a knob never draws in (NO_EVENT, and the host's
// own bookkeeping).
#pragma once

#include <vector>

#include "Matrix4.h"

namespace Zy::Image {

class GeoOp;
class Knob;
class Menu;

enum ViewerEvent : int {
  NO_EVENT = 0,
  DRAW_OPAQUE = 3,
  DRAW_SHADOW = 4,
  DRAW_LINES = 5,
  PUSH = 7,
  DRAG = 8,
  RELEASE = 9,
  KEY = 10,
  TEXT = 12,
};

// Modifier bits of ViewerContext::state_.
constexpr int SHIFT = 0x02000000;
constexpr int CTRL = 0x04000000;
constexpr int ALT_LEFT = 0x08000000;
constexpr int ALT_RIGHT = 0x10000000;
constexpr int ALT = ALT_LEFT | ALT_RIGHT;  // either bit means Alt is down

// Key codes of ViewerContext::key_ in KEY events: a printable key is its
// lower-case character; the others are these.
constexpr int DeleteKey = 0x1000007;
constexpr int LeftArrowKey = 0x1000012;
constexpr int UpArrowKey = 0x1000013;
constexpr int RightArrowKey = 0x1000014;
constexpr int DownArrowKey = 0x1000015;

// A handle's callback: the context of the event, the knob that registered
// the handle and the index it registered it with. Returns true when it took
// the event.
using HandleCallback = bool (*)(class ViewerContext*, Knob*, int);

class ViewerContext {
 public:
  // The pointer shape a handle asks for while the pointer is over it.
  enum Cursor : int {
    NO_CURSOR = 0,  // the viewer's own
    CROSS_CURSOR = 1,
    MOVE_CURSOR = 2,
  };

  virtual ~ViewerContext() = default;

  // The pass or event (ViewerEvent), the pointer in the coordinates of the
  // current handle's matrix, and the viewer's zoom (viewer pixels per image
  // pixel, 1 showing the image pixel for pixel).
  int event() const { return event_; }
  float x() const { return x_; }
  float y() const { return y_; }
  float zoom() const { return zoom_; }

  // Non-zero while the viewer shows something other than the 2D image
  // (a 3D view, say), where image handles are not drawn.
  int viewer_mode() const { return viewer_mode_; }
  void set_viewer_mode(int mode) { viewer_mode_ = mode; }

  // Geometry that operators asked to be drawn as a preview.
  void add_geometry(GeoOp* geometry) { geometry_.push_back(geometry); }
  const std::vector<GeoOp*>& geometry() const { return geometry_; }
  // The host forgets the geometry before it asks for it again.
  void clear_geometry() { geometry_.clear(); }

  // Shows `menu` at the pointer and returns when the user has chosen an item
  // or dismissed the menu; event_ then holds the chosen item's id, or
  // NO_EVENT. A context that no viewer backs dismisses every menu.
  virtual void menu(Menu* menu);

  // In a KEY event for a nudge key (the arrow keys), moves (x, y) by one
  // nudge step times `factor` (one unit of the current handle's
  // coordinates, so one image pixel for a point drawn in image pixels; ten
  // with Shift) and returns true; the step is also
  // added to *dx and *dy when they are not null. Returns false, changing
  // nothing, for any other event or key.
  virtual bool nudgeTransform(double& x, double& y, double factor, double* dx, double* dy);

  // The host writes these before each pass or event; plug-ins read them.
  int event_ = NO_EVENT;
  float x_ = 0.0f, y_ = 0.0f;
  float zoom_ = 1.0f;
  int state_ = 0;               // modifier bits (SHIFT, CTRL, ALT)
  int key_ = 0;                 // mouse button or key code
  const char* text_ = nullptr;  // the text of a TEXT event
  Matrix4 modelmatrix = Matrix4::identity();

 protected:
  friend class Knob;
  // What Knob's handle operations call. A context that no viewer backs
  // registers nothing and reports nothing selected.
  virtual void add_handle(Knob* knob, int kind, HandleCallback callback, int index,
                          const Vector3& position, Cursor cursor);
  virtual void begin_shape(Knob* knob, int kind, HandleCallback callback, int index,
                           const Vector3& position, Cursor cursor);
  virtual void end_shape();
  virtual bool handle_selected(const Knob* knob, HandleCallback callback, int index) const;

 private:
  int viewer_mode_ = 0;
  std::vector<GeoOp*> geometry_;
};

}  // namespace Zy::Image
