// SPDX-License-Identifier: Apache-2.0
// Keys left holding the old curves, said once.
#include "old_curves_notice.h"

#include "curve_knob_edits.h"
#include "curves/curve_set_edits.h"
#include "curves/keyshapes.h"

namespace morvane {

using Zarn::Morvane::CurveKnobValue;
using Zarn::Morvane::StrokeSet;

namespace {

constexpr const char* kCurveKnobs[] = {"srcgrid", "dstgrid"};

std::string curves_text(const StrokeSet& curves) {
  CurveKnobValue value;
  value.current = curves;
  return Zarn::Morvane::curve_knob_text(value);
}

}  // namespace

void OldCurvesNotice::watch(Zy::Host::Node& node) {
  node_ = &node;
  knobs_.clear();
  // The knobs are cleared first, so for a node of another class after_input has nothing to go
  // through and returns an empty string.
  if (node.class_name() != "Morvane") return;
  for (const char* name : kCurveKnobs)
    if (node.knob(name)) {
      Knob& knob = knobs_[name];
      knob.value = curve_knob_value(node, name);
      knob.text = curve_knob_text(knob.value);
    }
}

std::string OldCurvesNotice::after_input(double frame) {
  std::string said;
  for (auto& [name, knob] : knobs_) {
    CurveKnobValue now = curve_knob_value(*node_, name);
    std::string text = curve_knob_text(now);
    // The knob's text stands for its whole value: equal text means that the input left this knob
    // alone.
    if (text == knob.text) continue;
    const auto key = now.keys.find(frame);
    const auto old_key = knob.value.keys.find(frame);
    // A key counts as set when it is new at this frame or when its curves differ from those it
    // held before. An edit that changes only other keys gives no warning.
    const bool key_set =
        key != now.keys.end() && (old_key == knob.value.keys.end() ||
                                  curves_text(*old_key->second) != curves_text(*key->second));
    if (key_set) {
      // The curves as they stood at the frame before the input.
      StrokeSet before = knob.value.current;
      double cached = Zarn::Morvane::kNoCachedFrame;
      Zarn::Morvane::evaluate_keyshapes(before, cached, knob.value.keys, frame);
      const std::vector<double> old =
          Zarn::Morvane::keys_holding_old_curves(now.keys, frame, before, *key->second);
      // One message at most is returned for an input; the map runs in name order, so dstgrid comes
      // before srcgrid.
      if (!old.empty() && old != knob.said && said.empty())
        said = Zarn::Morvane::old_curves_message(old);
      // An empty list is stored too, so the same keys can be named again if they hold old curves
      // later.
      knob.said = old;
    }
    knob.text = std::move(text);
    // Moved last, because `key` points into now.keys. The state after this input becomes the one
    // the next input is compared with, whether or not a key was set.
    knob.value = std::move(now);
  }
  return said;
}

}  // namespace morvane
