// SPDX-License-Identifier: Apache-2.0
// The point handles' context menu and its three commands.
#include "curve_menu.h"

#include <string>

#include "Zy/Image/Menu.h"
#include "curve_edits.h"
#include "curves/grid_knob.h"
#include "edit_messages.h"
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

// What the command does to curve c of the current curves, said before it
// runs; empty when it does nothing there.
std::string describe(const StrokeSet& set, int command, int c, int j) {
  if (!valid_curve(set, c)) return {};
  const Stroke& curve = set.curves[static_cast<size_t>(c)];
  switch (command) {
    case kDeletePoint:
      if (curve.points.size() == 1) return "Deleted " + curve_name(c) + " with its only point.";
      if (!valid_point(set, c, j)) return {};
      return "Deleted " + point_name(c, j) + ".";
    case kDeleteCurve:
      return "Deleted " + curve_name(c) + ".";
    default:
      return (curve.closed() ? "Opened " : "Closed ") + curve_name(c) + ".";
  }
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
  const std::string done = describe(k.current_curves, command, c, j);
  open_structural_undo(k);
  apply_to_knob(k, command, c, j);
  if (Grid_Knob* partner = k.partner_knob) {
    partner->new_undo(nullptr);
    apply_to_knob(*partner, command, c, j);
  }
  if (!done.empty()) report_edit(k, done);
  return true;
}

}  // namespace Zarn::Morvane
