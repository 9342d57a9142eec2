// SPDX-License-Identifier: Apache-2.0
// The curve knob as the node makes it: Grid_Knob's curves with their viewer
// side, which draws and registers them as handles. Apart from the knob's
// data, so that the curves library links without the viewer's objects.
#pragma once

#include "Zy/Image/ViewerContext.h"
#include "curves/grid_knob.h"

namespace Zarn::Morvane {

class Grid_Viewer_Knob : public Grid_Knob {
 public:
  using Grid_Knob::Grid_Knob;

  // Brings the curves up to date for the shown frame and draws and
  // registers them (draw_curves), with the transform jack around two or
  // more selected points (draw_transform_jack, which returns the number of
  // selected points).
  void draw_viewer_handles(Zy::Image::ViewerContext* ctx) override;
  void draw_curves(Zy::Image::ViewerContext* ctx);
  int draw_transform_jack(Zy::Image::ViewerContext* ctx);
};

}  // namespace Zarn::Morvane
