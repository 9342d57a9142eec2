// SPDX-License-Identifier: Apache-2.0
// The context menu of a point handle: delete the point, delete its curve, or
// open or close its curve, in both partner knobs and all their keyshapes.
#pragma once

#include "Zy/Image/ViewerContext.h"

namespace Zy::Image {
class Menu;
}

namespace Zarn::Morvane {

class Grid_Knob;

// The process-wide menu, built on first use and kept for the plug-in's life.
Zy::Image::Menu& curve_menu();

// Shows the menu for point j of curve c and runs the chosen command; false
// (and nothing changed) when the menu was dismissed.
bool run_curve_menu(Grid_Knob& knob, Zy::Image::ViewerContext* ctx, int c, int j);

}  // namespace Zarn::Morvane
