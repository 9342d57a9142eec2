// SPDX-License-Identifier: Apache-2.0
// The node's knob panel: the curve knobs, the key and clipboard buttons of
// both curve sets, the output mode and the warp settings.
#include "Zy/Image/Knob_Closure.h"
#include "node/morvane_iop.h"
#include "viewer/grid_viewer_knob.h"

namespace Zarn::Morvane {

using namespace Zy::Image;

namespace {

// Declares the node's panel from top to bottom and ties the knobs to the operator's members. It
// starts with the two curve knobs, links them to each other once both exist, then adds one button
// group per curve set and the settings. The names given here are the strings that knob_changed
// compares, so a rename has to happen in both places. Tooltip, SetFlags and SetRange act on the
// knob declared just before them and must follow it directly. The order of these items has to
// agree with the Show_ values that showwhat is switched on.
const char* const kShowItems[] = {"src", "srcwarp", "dst", "dstwarp", "blend", nullptr};

// The curve knob is made only while the closure makes knobs; `keep` takes
// every knob the declaration returns and stays as it was otherwise.
void curve_knob(Knob_Closure& f, StrokeSet* set, const char* name, Grid_Knob*& keep) {
  Grid_Knob* made = nullptr;
  if (f.makeKnobs() && f.wants_knob(name)) {
    made = new Grid_Viewer_Knob(&f, set, name);
  } else {
    f.last_knob = nullptr;
  }
  // Declared on every pass, even when nothing was made and the pointer passed is null.
  Knob* declared = f.knob(Custom_Knob, Custom, set, name, nullptr, static_cast<Knob*>(made));
  // The cast gives null for a null or foreign knob, so a pass that builds nothing cannot wipe the
  // pointer that knob_changed relies on.
  if (auto* grid = dynamic_cast<Grid_Knob*>(declared)) keep = grid;
}

void label(Knob_Closure& f, const char* text, const char* extra) {
  f.knob(Text_Knob, Custom, nullptr, nullptr, text, extra);
}

void button(Knob_Closure& f, const char* name, const char* text, const char* tooltip) {
  f.knob(Button_Knob, Custom, nullptr, name, text, " ");
  Tooltip(f, tooltip);
}

void named(Knob_Closure& f, const char* name) {
  f.knob(Named_Knob, Custom, nullptr, name, nullptr, nullptr);
}

// Shared by both sets. The click acts only on a key at exactly the shown frame; at any other frame
// clear_key just reports that there is none.
const char* const kClear = "Remove the current keyshape and calculate the curves by interpolation.";

// The heading, key label and buttons of one curve set, with their texts.
struct CurveSetButtons {
  // Filled by position in knobs(). Every field has the same type, so swapping two of them still
  // compiles and mislabels or misroutes a button.
  const char* heading;
  const char* copy;
  const char* paste;
  const char* key;
  const char* clear;
  const char* hide;
  const char* copy_tooltip;
  const char* paste_tooltip;
  const char* key_tooltip;
};

void curve_set_buttons(Knob_Closure& f, const CurveSetButtons& b) {
  label(f, b.heading, nullptr);
  label(f, "key", "");
  button(f, b.copy, "  copy  ", b.copy_tooltip);
  button(f, b.paste, " paste ", b.paste_tooltip);
  button(f, b.key, "   set   ", b.key_tooltip);
  label(f, nullptr, "     ");
  button(f, b.clear, " clear ", kClear);
  named(f, b.hide);
}

}  // namespace

void MorvaneIop::knobs(Knob_Closure& f) {
  curve_knob(f, warp_geo.src_curves, "srcgrid", src_knob);
  curve_knob(f, warp_geo.dst_curves, "dstgrid", dst_knob);
  // Each knob points at the other, so the link waits until both pointers are set.
  if (f.makeKnobs() && src_knob && dst_knob) {
    src_knob->partner_knob = dst_knob;
    dst_knob->partner_knob = src_knob;
  }

  curve_set_buttons(
      f, {"@b;Source Curves  ", "src_copy", "src_paste", "src_key", "src_clear", "src_hide",
          "Copy the current source curves into a temporary buffer. Source and "
          "destination curves share the same temporary buffer.",
          "Copy the curves from the temporary buffer onto the source curves.",
          "Save the current source curves as a key shape."});
  curve_set_buttons(
      f, {"@b;Destination Curves  ", "dst_copy", "dst_paste", "dst_key", "dst_clear", "dst_hide",
          "Copy the current destination curves into a temporary buffer. Source and "
          "destination curves share the same temporary buffer.",
          "Copy the curves from the temporary buffer onto the destination curves.",
          "Save the current destination curves as a key shape."});

  label(f, "@b;Settings  ", nullptr);
  f.knob(Enumeration_Knob, IntPtr, &showwhat, "showwhat", "show", kShowItems);
  Tooltip(f, "Select what image to output.");
  f.knob(Bool_Knob, BoolPtr, &showboth, "showboth", "show both curves", nullptr);
  SetFlags(f, Knob::STARTLINE);
  f.knob(Bool_Knob, BoolPtr, &autokey, "autokey", "autokey", nullptr);
  SetFlags(f, Knob::STARTLINE);
  Tooltip(f, "Modifying any of the curves will automatically set a keyshape.");
  f.knob(Bool_Knob, BoolPtr, &warp_geo.first_is_mask, "first_is_mask",
         "first bezier masks deformation", nullptr);
  Tooltip(f,
          "The first bezier curve (curve #1) will be used as an outline for masking the "
          "Morvane's deformation. ");
  named(f, "style");
  // The fit's cost grows with the cube of the correspondences, and their number rises with this
  // value, so doubling it can cost about eight times as much.
  f.knob(Int_Knob, IntPtr, &warp_geo.curve_res, "curveres", "curve resolution", nullptr);
  Tooltip(f, "Increase this to improve the accuracy of how the warp matches the splines.");
  f.knob(Int_Knob, IntPtr, &warp_geo.render_res, "renderres", "preview resolution", nullptr);
  Tooltip(f, "Increase this to improve the quality of the OpenGL preview.");
  // Read only in blend mode: the first value is the node's warp amount, and the child gets one
  // minus the second, so 0.25 there warps by 0.75.
  f.knob(Double2_Knob, DoublePtr, distortion, "distortion", nullptr, nullptr);
  // The range is a guide for the slider: FORCE_RANGE ends cleared, so values beyond it stay.
  SetRange(f, 0.0, 1.0);
  SetFlags(f, Knob::FORCE_RANGE);
  ClearFlags(f, Knob::FORCE_RANGE);
  Tooltip(f,
          "Multiply the overall distortion by this amount. Source and destination distortion "
          "can be set separately.");
  // Below 1 the node's own warp runs and above 0 the child's, so 0.5 computes both while 0 or 1
  // computes just one.
  f.knob(Float_Knob, FloatPtr, &blend, "blend", nullptr, nullptr);
  Tooltip(f, "Blend between source and destination image.");
}

}  // namespace Zarn::Morvane
