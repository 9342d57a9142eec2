// SPDX-License-Identifier: Apache-2.0
// Text the viewer hands to a handle: a list of values (":zarn:values:") or of
// animation keys per channel (":zarn:keyframes:"), given to a point or to
// the transform jack's centre. Numbers are read up to the first one that
// does not read; nothing after it is used.
#pragma once

#include "Zy/Image/ViewerContext.h"

namespace Zarn::Morvane {

class Grid_Knob;

// Text on the handle `index` of a point: sets its position at the shown
// frame or at the listed frames, and keyshapes there. False for a tangent
// end and for text with neither marker.
bool read_point_text(Grid_Knob& knob, Zy::Image::ViewerContext* ctx, int index);
// Text on the jack centre: moves the selected points so that the jack goes
// to the given position (at the shown frame or at the listed frames).
bool read_jack_text(Grid_Knob& knob, Zy::Image::ViewerContext* ctx);

}  // namespace Zarn::Morvane
