// SPDX-License-Identifier: Apache-2.0
// Reactions of the node to knob changes: the key and clipboard buttons of
// both curve sets (each saying what it did), the mask modes, and which curve
// knob shows its handles.
#include <cstdio>
#include <string>

#include "Zy/Image/Knob.h"
#include "curves/grid_knob.h"
#include "curves/keyshapes.h"
#include "node/morvane_iop.h"
#include "viewer/edit_messages.h"

namespace Zarn::Morvane {

using Zy::Image::Knob;

namespace {

double ui_frame(const Grid_Knob& k) {
  return k.uiContext().frame();
}

// "the source curves" or "the destination curves", for messages.
std::string set_name(const Grid_Knob& k) {
  return k.name() == "srcgrid" ? "the source curves" : "the destination curves";
}

std::string at_frame(const Grid_Knob& k) {
  char text[40];
  std::snprintf(text, sizeof text, " at frame %g.", ui_frame(k));
  return text;
}

void set_key(Grid_Knob& k) {
  k.new_undo(nullptr);
  set_keyshape(k.keyshapes, ui_frame(k), k.current_curves);
  k.changed();
  report_edit(k, "Set a key of " + set_name(k) + at_frame(k));
}

// Only a key at exactly the shown frame is cleared; otherwise nothing happens.
void clear_key(Grid_Knob& k) {
  const double t = ui_frame(k);
  if (k.keyshapes.find(t) == k.keyshapes.end()) {
    report_edit(k, "There is no key of " + set_name(k) + " to clear" + at_frame(k));
    return;
  }
  k.new_undo(nullptr);
  remove_keyshape(k.keyshapes, t);
  k.changed();
  report_edit(k, "Cleared the key of " + set_name(k) + at_frame(k));
}

void paste(Grid_Knob& k, const StrokeSet& buffer) {
  const StrokeSet pasted = buffer;
  k.new_undo(nullptr);
  set_keyshape(k.keyshapes, ui_frame(k), pasted);
  k.changed();
  report_edit(k, "Pasted the copied curves as a key of " + set_name(k) + at_frame(k));
}

void set_hidden(Grid_Knob& k, bool hidden) {
  k.new_undo(nullptr);
  k.hide_flag = hidden;
  k.changed();
}

}  // namespace

int MorvaneIop::knob_changed(Knob* k) {
  if (!src_knob || !dst_knob) return 1;
  const std::string& name = k->name();
  if (name == "src_key") {
    set_key(*src_knob);
  } else if (name == "dst_key") {
    set_key(*dst_knob);
  } else if (name == "src_clear") {
    clear_key(*src_knob);
  } else if (name == "dst_clear") {
    clear_key(*dst_knob);
  } else if (name == "src_copy") {
    copy_curves(temp_buffer, *warp_geo.src_curves);
    report_edit(*src_knob, "Copied the source curves.");
  } else if (name == "dst_copy") {
    copy_curves(temp_buffer, *warp_geo.dst_curves);
    report_edit(*dst_knob, "Copied the destination curves.");
  } else if (name == "src_paste") {
    paste(*src_knob, temp_buffer);
  } else if (name == "dst_paste") {
    paste(*dst_knob, temp_buffer);
  } else if (name == "first_is_mask") {
    // The knob's own value: the member may not have been stored yet.
    Zy::Image::ValueStuffArgs args;
    args.index = 0;
    k->value_stuff(Zy::Image::ValueStuff_GetDouble, args);
    const bool mask = !(args.value == 0.0);  // a NaN counts as on
    src_knob->mask_mode = mask ? 2 : 0;
    dst_knob->mask_mode = mask ? 1 : 0;
  } else if (k == Knob::showPanel || name == "showwhat" || name == "showboth") {
    switch (showwhat) {
      case Show_SrcWarp:
      case Show_Dst:
      case Show_Blend:  // the output shows the destination shape
        set_hidden(*src_knob, !showboth);
        set_hidden(*dst_knob, false);
        break;
      case Show_Src:
      case Show_DstWarp:  // the output shows the source shape
        set_hidden(*src_knob, false);
        set_hidden(*dst_knob, !showboth);
        break;
      default:
        break;
    }
    src_knob->autokey_flag = autokey;
    dst_knob->autokey_flag = autokey;
  } else {
    return 0;
  }
  return 1;
}

}  // namespace Zarn::Morvane
