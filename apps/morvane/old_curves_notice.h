// SPDX-License-Identifier: Apache-2.0
// The status line's one-time warning that an edit set a key while other keys
// of the same curve knob still hold the old curves (keys_holding_old_curves
// and old_curves_message of curves/curve_set_edits.h), for the window and
// `morvane draw --events` alike.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Zy/Host/Node.h"
#include "curves/curve_knob_value.h"

namespace morvane {

class OldCurvesNotice {
 public:
  // Takes the curve knobs of `node`, a Morvane node (others have none to
  // watch), as they are now as the curves before the next input.
  void watch(Zy::Host::Node& node);
  // After an input shown at `frame`: the warning, when the input set a key
  // of a curve knob at `frame` while other keys of that knob hold the old
  // curves and those keys were not named the last time; otherwise empty.
  std::string after_input(double frame);

 private:
  struct Knob {
    std::string text;
    Zarn::Morvane::CurveKnobValue value;
    std::vector<double> said;  // the keys named last
  };
  Zy::Host::Node* node_ = nullptr;
  std::map<std::string, Knob> knobs_;
};

}  // namespace morvane
