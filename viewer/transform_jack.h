// SPDX-License-Identifier: Apache-2.0
// The transform jack of a curve knob: its matrix, and the callbacks of its
// handles that move, rotate, skew, scale and re-pivot the selected points.
// Every recomputing drag maps the selected points of the snapshot taken at
// the jack's reset through the whole jack matrix, so drags compose without
// drift. An edit of the selected points made while the jack stands (a
// nudge, a tangent drag, handle text, an undo) resets the jack with a new
// snapshot, so the next jack drag starts from the edited points instead of
// undoing the edit.
#pragma once

#include "Zy/Image/Matrix4.h"
#include "Zy/Image/ViewerContext.h"

namespace Zarn::Morvane {

class Grid_Knob;
struct StrokeSet;

// Degrees to the radians Matrix4::rotateZ takes, rounded as the jack does.
float jack_radians(double degrees);

// M = T(center + offset) S(1 / aspect, 1) R(angle + axis) K(skew) S(scale)
// R(-axis) S(aspect, 1) T(-center), composed in this order.
Zy::Image::Matrix4 jack_matrix(const Grid_Knob& knob);

// Whether two curve sets have the same curves with the same point counts.
bool same_structure(const StrokeSet& a, const StrokeSet& b);

// Notes the selected points as the jack leaves them, so that the next pass
// resets the jack only when another edit has moved them.
void remember_jack_points(Grid_Knob& knob, Zy::Image::ViewerContext* ctx);

// Drags move the jack; text events go to the jack-centre text reader, as
// this handle is the centre on screen outside a Ctrl press.
bool jack_translate_callback(Zy::Image::ViewerContext* ctx, Zy::Image::Knob* knob, int index);
bool jack_rotate_callback(Zy::Image::ViewerContext* ctx, Zy::Image::Knob* knob, int index);
bool jack_skew_callback(Zy::Image::ViewerContext* ctx, Zy::Image::Knob* knob, int index);
bool jack_scale_callback(Zy::Image::ViewerContext* ctx, Zy::Image::Knob* knob, int index);
bool jack_scale_x_callback(Zy::Image::ViewerContext* ctx, Zy::Image::Knob* knob, int index);
bool jack_scale_y_callback(Zy::Image::ViewerContext* ctx, Zy::Image::Knob* knob, int index);
// Drags move the pivot; text events (values or keys of the jack position)
// go to the handle-text reader.
bool jack_pivot_callback(Zy::Image::ViewerContext* ctx, Zy::Image::Knob* knob, int index);

}  // namespace Zarn::Morvane
