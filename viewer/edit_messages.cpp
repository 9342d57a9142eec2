// SPDX-License-Identifier: Apache-2.0
// Sentences about the curve knobs' edits.
#include "edit_messages.h"

#include <cstdio>

#include "Zy/Image/Node.h"
#include "curves/grid_knob.h"

namespace Zarn::Morvane {

// Builds message wording from zero-based indices, point_name extending curve_name's text, and
// passes finished sentences to the knob's node.
std::string curve_name(int curve) {
  return "curve " + std::to_string(curve + 1);
}

std::string point_name(int curve, int point) {
  return "point " + std::to_string(point + 1) + " of " + curve_name(curve);
}

std::string position_text(double x, double y) {
  char text[64];
  // %g keeps six significant digits, so 1234567 shows as 1.23457e+06; two such numbers always fit
  // the buffer.
  std::snprintf(text, sizeof text, "(%g, %g)", x, y);
  return text;
}

void report_edit(const Grid_Knob& knob, const std::string& sentence) {
  if (Zy::Image::Node* node = knob.node()) node->report(Zy::Image::Severity::Info, sentence);
}

}  // namespace Zarn::Morvane
