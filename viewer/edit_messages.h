// SPDX-License-Identifier: Apache-2.0
// What an edit command of the curve knobs did, told to the user through the
// node's message channel as an info (a window shows it on its status line).
// Curves and points are counted from 1, as the curve labels count them.
#pragma once

#include <string>

namespace Zarn::Morvane {

class Grid_Knob;

// "point 3 of curve 2" for point index 2 of curve index 1.
std::string point_name(int curve, int point);
// "curve 2" for curve index 1.
std::string curve_name(int curve);
// "(12.5, 40)": a position as the message shows it.
std::string position_text(double x, double y);

// Reports `sentence` as an info of the knob's node; nothing without a node.
void report_edit(const Grid_Knob& knob, const std::string& sentence);

}  // namespace Zarn::Morvane
