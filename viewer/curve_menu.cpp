// SPDX-License-Identifier: Apache-2.0
// The point handles' context menu and its three commands.
#include "curve_menu.h"

#include "Zy/Image/Menu.h"
#include "curve_edits.h"
#include "curves/grid_knob.h"
#include "point_editing.h"

namespace Zarn::Morvane {

namespace {

enum MenuCommand : int { kDeletePoint = 1, kDeleteCurve = 2, kToggleClosed = 3 };

void apply(StrokeSet& set, int command, int c, int j) {
  switch (command) {
    case kDeletePoint:
      delete_point(set, c, j);
      break;
    case kDeleteCurve:
      delete_curve(set, c);
      break;
    default:
      toggle_closed(set, c);
      break;
  }
}

// The command on the current curves and every keyshape (each by its own
// counts), then the announcement. No keyshape is set whatever autokey says.
void apply_to_knob(Grid_Knob& k, int command, int c, int j) {
  apply(k.current_curves, command, c, j);
  for_each_keyshape(k.keyshapes, [&](StrokeSet& key) { apply(key, command, c, j); });
  k.changed();
}

}  // namespace

Zy::Image::Menu& curve_menu() {
  static Zy::Image::Menu* menu = [] {
    auto* m = new Zy::Image::Menu;
    m->add("delete point", Zy::Image::DeleteKey, kDeletePoint);
    m->add("delete curve", 0, kDeleteCurve);
    m->add("open\\/close curve", 0, kToggleClosed);
    return m;
  }();
  return *menu;
}

bool run_curve_menu(Grid_Knob& k, Zy::Image::ViewerContext* ctx, int c, int j) {
  ctx->menu(&curve_menu());
  const int command = ctx->event();
  if (command != kDeletePoint && command != kDeleteCurve && command != kToggleClosed) return false;
  open_structural_undo(k);
  apply_to_knob(k, command, c, j);
  if (Grid_Knob* partner = k.partner_knob) {
    partner->new_undo(nullptr);
    apply_to_knob(*partner, command, c, j);
  }
  return true;
}

}  // namespace Zarn::Morvane
