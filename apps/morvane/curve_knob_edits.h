// SPDX-License-Identifier: Apache-2.0
// The curves of a node's curve knobs, read and edited through the knobs'
// script text (the host's knob protocol), edits under the rules the viewer's
// edits keep: curve i of one curve knob pairs with curve i of the node's
// other curve knobs, so they all hold as many curves, and every keyshape of
// a knob has the structure of its curves (the curves' point counts, open or
// closed), so that keyshapes blend point for point. Positions are in
// full-size pixels from the bottom-left corner; tangents are offsets from
// their point.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Zy/Host/Graph.h"
#include "Zy/Image/Error.h"
#include "curves/curve_knob_value.h"

namespace morvane {

// A knob that is no curve knob, or an edit that breaks one of the rules; the
// message is a sentence naming the node, the knob and the curve, point,
// keyshape or counts concerned. Nothing is changed when it is thrown.
class CurveEditError : public Zy::Image::Error {
 public:
  using Error::Error;
};

// Whether `knob` is a curve knob (of class Grid_Knob, as the Morvane
// plug-in makes them).
bool is_curve_knob(const Zy::Image::Knob& knob);

// The names of the node's curve knobs, in declaration order.
std::vector<std::string> curve_knobs(Zy::Host::Node& node);

// The value of curve knob `knob`, every number as the knob holds it.
// Throws CurveEditError when the node has no curve knob of that name.
Zarn::Morvane::CurveKnobValue curve_knob_value(Zy::Host::Node& node, const std::string& knob);

// Gives curve knob `knob` the value as a script's text of it would (no
// undo step), every number exactly, whatever the rules below: for programs
// that keep them themselves (a suggestion adds pairs to both knobs alike).
// Throws CurveEditError for a knob the node lacks.
void set_curve_knob_value(Zy::Host::Graph& graph, Zy::Host::Node& node, const std::string& knob,
                          const Zarn::Morvane::CurveKnobValue& value);

struct CurveEdit {
  std::string knob;
  Zarn::Morvane::StrokeSet curves;
};

// Gives each knob of `edits` its curves, every edit checked before any knob
// changes. Without a frame they are the knob's curves at every frame, which
// a knob with keyshapes refuses; at `frame` they become the keyshape there
// and the current curves, as an edit in a viewer showing that frame with
// autokey on (the node's user-interface frame becomes `frame`), and must
// have the structure of the knob's other keyshapes. Positions and tangents
// must be finite, and afterwards every curve knob of the node holds as many
// curves. A point's flags and a curve's flag bits other than closed, which
// the curves carry without reading them, stay where the curve and point are
// kept.
void set_curves(Zy::Host::Graph& graph, Zy::Host::Node& node, const std::vector<CurveEdit>& edits,
                std::optional<double> frame);

// The frames of the knob's keyshapes, in ascending order.
std::vector<double> keyshape_frames(Zy::Host::Node& node, const std::string& knob);

// Sets a keyshape at `frame` holding the knob's curves at that frame, as
// the knob's key button does at the frame shown.
void set_keyshape(Zy::Host::Graph& graph, Zy::Host::Node& node, const std::string& knob,
                  double frame);

// Removes the keyshape at exactly `frame`; CurveEditError, naming the
// frames of the keyshapes, when there is none.
void clear_keyshape(Zy::Host::Graph& graph, Zy::Host::Node& node, const std::string& knob,
                    double frame);

}  // namespace morvane
