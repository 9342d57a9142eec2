// SPDX-License-Identifier: Apache-2.0
// What presses, drags and keys on a curve knob's handles do: dragging points
// and tangent ends, inserting a point into a segment, adding a point to the
// start of the selected curve and starting a new curve with Ctrl+Alt+click.
// Structural edits are made in both partner knobs, in their current curves
// and every keyshape, so source and destination keep corresponding by index.
#pragma once

#include "Zy/Image/ViewerContext.h"

namespace Zarn::Morvane {

class Grid_Knob;

// The callback of every point and tangent-end handle: text events go to the
// handle-text reader, everything else to point_event.
bool point_callback(Zy::Image::ViewerContext* ctx, Zy::Image::Knob* knob, int index);
// Moves the point or tangent end of the handle `index` on a drag or nudge,
// smooths on a press of part 1, and opens the context menu on a right press.
bool point_event(Grid_Knob* knob, Zy::Image::ViewerContext* ctx, int index);

bool segment_callback(Zy::Image::ViewerContext* ctx, Zy::Image::Knob* knob, int index);
bool new_curve_callback(Zy::Image::ViewerContext* ctx, Zy::Image::Knob* knob, int index);
bool append_point_callback(Zy::Image::ViewerContext* ctx, Zy::Image::Knob* knob, int index);

// The frame the viewer shows: the cached frame, which every pass and event
// brings up to date before a callback runs, or the user interface's frame
// when a change announcement has just forgotten it.
double shown_frame(const Grid_Knob& knob);
// Sets the keyshape at `frame` from the current curves when autokey is on.
void commit_autokey(Grid_Knob& knob, double frame);
// Opens the undo step of a structural edit: the knob, its partner, the knob.
void open_structural_undo(Grid_Knob& knob);

}  // namespace Zarn::Morvane
