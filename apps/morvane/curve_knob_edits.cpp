// SPDX-License-Identifier: Apache-2.0
// Curve knobs as curve data, checked and set through their script text.
#include "curve_knob_edits.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Zy/Host/HostKnobs.h"
#include "curves/keyshapes.h"
#include "session.h"

namespace morvane {

namespace {

using Zarn::Morvane::ControlPoint;
using Zarn::Morvane::CurveKnobValue;
using Zarn::Morvane::curves_at;
using Zarn::Morvane::kStrokeClosed;
using Zarn::Morvane::Stroke;
using Zarn::Morvane::StrokeSet;

// The shortest text that reads back as the same double, whatever the locale: 24.0 gives "24" and
// 0.1 gives "0.1". No double needs more than 24 characters this way, so the buffer can't run out.
std::string number(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

std::string curves_text(size_t count) {
  return std::to_string(count) + (count == 1 ? " curve" : " curves");
}

// "keyshapes at frames 1, 24", or "a keyshape at frame 1".
std::string keyshapes_text(const Zarn::Morvane::KeyshapeTable& keys) {
  std::string frames;
  for (const auto& key : keys) frames += (frames.empty() ? "" : ", ") + number(key.first);
  return (keys.size() == 1 ? "a keyshape at frame " : "keyshapes at frames ") + frames;
}

std::string knob_of(const Zy::Host::Node& node, const std::string& knob) {
  return "The curve knob " + knob + " of node " + node.name();
}

// Unlike a plain lookup by name, this also refuses a knob of another class. The error lists the
// curve knobs the node does have, so callers can use the result unchecked.
Zy::Image::Knob& curve_knob(Zy::Host::Node& node, const std::string& knob) {
  Zy::Image::Knob* found = node.knob(knob);
  if (found && is_curve_knob(*found)) return *found;
  const std::vector<std::string> names = curve_knobs(node);
  std::string listed;
  for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
  throw CurveEditError(
      "The node " + node.name() + " (class " + node.class_name() + ") has no curve knob named " +
      knob + (names.empty() ? "; it has none." : "; its curve knobs are " + listed + "."));
}

// Both the text written and the text set_curves compares to see whether a knob changed, so equal
// values must give equal text and no number may be rounded.
std::string knob_text(const CurveKnobValue& value) {
  return Zarn::Morvane::curve_knob_text(value, Zarn::Morvane::CurveNumbers::Exact);
}

void write_knob(Zy::Host::Graph& graph, Zy::Host::Node& node, const std::string& knob,
                const std::string& text) {
  set_knob_text(graph, node, knob, "{" + text + "}", {node.name() + "." + knob, 0});
}

void write_knob(Zy::Host::Graph& graph, Zy::Host::Node& node, const std::string& knob,
                const CurveKnobValue& value) {
  write_knob(graph, node, knob, knob_text(value));
}

// Checks the position and both tangents of every point and throws at the first infinite or NaN
// value, before the caller has changed its copy of the knob's value.
void check_finite(const Zy::Host::Node& node, const std::string& knob, const StrokeSet& set) {
  for (size_t i = 0; i < set.curves.size(); ++i) {
    const std::vector<ControlPoint>& points = set.curves[i].points;
    for (size_t j = 0; j < points.size(); ++j) {
      const ControlPoint& p = points[j];
      for (float v : {p.x, p.y, p.in_dx, p.in_dy, p.out_dx, p.out_dy})
        if (!std::isfinite(v))
          throw CurveEditError(knob_of(node, knob) + " cannot take point " + std::to_string(j) +
                               " of curve " + std::to_string(i) +
                               " (counted from 0): its position and tangents must be finite, and "
                               "one is " +
                               number(v) + ".");
    }
  }
}

// Why `a` and `b` do not blend point for point, or empty when they do.
std::string structure_difference(const StrokeSet& a, const StrokeSet& b) {
  // The result is a fragment that set_curves puts after "the new curves have", with `a` as the new
  // curves: 2 curves against 3 gives "2 curves, not 3".
  if (a.curves.size() != b.curves.size())
    return curves_text(a.curves.size()) + ", not " + std::to_string(b.curves.size());
  // The counts are equal from here on, so index i is valid in both sets. Positions, tangents and
  // the other flag bits may differ freely.
  for (size_t i = 0; i < a.curves.size(); ++i) {
    const Stroke &p = a.curves[i], &q = b.curves[i];
    const std::string curve = "curve " + std::to_string(i);
    if (p.points.size() != q.points.size())
      return curve + " has " + std::to_string(p.points.size()) + " points, not " +
             std::to_string(q.points.size());
    if (p.closed() != q.closed())
      return curve + " is " + (p.closed() ? "closed" : "open") + ", not " +
             (q.closed() ? "closed" : "open");
  }
  return "";
}

// The flags the curves carry unread, from `before` where the curve and the
// point are still there; the closed bit is the new curves' own.
void keep_flags(StrokeSet& curves, const StrokeSet& before) {
  // Curves and points are matched by index up to the shorter list; those added beyond the old ones
  // keep the flags they came with.
  for (size_t i = 0; i < curves.curves.size() && i < before.curves.size(); ++i) {
    Stroke& curve = curves.curves[i];
    const Stroke& old = before.curves[i];
    // If the old curve was closed and had one more bit set, and the new curve is open, the result
    // is that other bit alone.
    curve.flags = (old.flags & ~kStrokeClosed) | (curve.flags & kStrokeClosed);
    for (size_t j = 0; j < curve.points.size() && j < old.points.size(); ++j)
      curve.points[j].flags = old.points[j].flags;
  }
}

// A NaN can't be ordered against the other frames in the key table, so it has to be stopped before
// any lookup or insertion there.
void check_frame(const Zy::Host::Node& node, const std::string& knob, double frame) {
  if (!std::isfinite(frame))
    throw CurveEditError(knob_of(node, knob) + " cannot take a keyshape at frame " + number(frame) +
                         ": a keyshape's frame must be finite.");
}

}  // namespace

bool is_curve_knob(const Zy::Image::Knob& knob) {
  // The string_view makes this a comparison of characters, not of pointers.
  return std::string_view(knob.class_name()) == "Grid_Knob";
}

std::vector<std::string> curve_knobs(Zy::Host::Node& node) {
  std::vector<std::string> names;
  for (const Zy::Image::Knob* knob : node.knobs())
    if (is_curve_knob(*knob)) names.push_back(knob->name());
  return names;
}

// Returns a value of its own, parsed from the knob's text: changing it does nothing to the knob
// until it is written back.
CurveKnobValue curve_knob_value(Zy::Host::Node& node, const std::string& knob) {
  return Zarn::Morvane::read_curve_knob_value(Zy::Host::knob_script_text(curve_knob(node, knob)),
                                              node.name() + "." + knob);
}

void set_curve_knob_value(Zy::Host::Graph& graph, Zy::Host::Node& node, const std::string& knob,
                          const CurveKnobValue& value) {
  // Called for its throw alone, so an unknown knob fails before anything is written.
  curve_knob(node, knob);
  write_knob(graph, node, knob, value);
}

// Works in three passes: apply each edit to copies of the knobs' values, compare the curve counts
// of all the copies, then write the knobs that changed. The first two passes can throw freely
// because the node is still untouched. Edits apply in order, so a later edit of the same knob
// replaces the curves of an earlier one.
void set_curves(Zy::Host::Graph& graph, Zy::Host::Node& node, const std::vector<CurveEdit>& edits,
                std::optional<double> frame) {
  // Every knob's value after the edits, checked before the first is set,
  // and its text before them.
  std::vector<std::pair<std::string, CurveKnobValue>> after;
  std::vector<std::string> before;
  for (const std::string& knob : curve_knobs(node)) {
    after.emplace_back(knob, curve_knob_value(node, knob));
    before.push_back(knob_text(after.back().second));
  }
  for (const CurveEdit& edit : edits) {
    // Throws for a name that is no curve knob. As `after` holds every curve knob of the node, the
    // search below then always finds an entry and its result needs no check.
    curve_knob(node, edit.knob);
    check_finite(node, edit.knob, edit.curves);
    auto& [knob, value] = *std::find_if(
        after.begin(), after.end(), [&](const auto& entry) { return entry.first == edit.knob; });
    StrokeSet curves = edit.curves;
    if (!frame) {
      if (!value.keys.empty())
        throw CurveEditError(knob_of(node, knob) + " has " + keyshapes_text(value.keys) +
                             ", so its curves are set at a frame: give the frame of the keyshape "
                             "to set, or clear the keyshapes first.");
      keep_flags(curves, value.current);
      value.current = curves;
      continue;
    }
    check_frame(node, knob, *frame);
    const auto existing = value.keys.find(*frame);
    // The flags come from the keyshape being replaced or, where there is none at this frame, from
    // the curves the knob has there.
    keep_flags(curves, existing != value.keys.end() ? *existing->second : curves_at(value, frame));
    for (const auto& key : value.keys) {
      // The keyshape at this very frame is about to be replaced, so it sets no condition: a knob
      // whose only keyshape is at frame 1 can take a new structure at frame 1, but not at frame
      // 24.
      if (key.first == *frame) continue;
      const std::string why = structure_difference(curves, *key.second);
      if (!why.empty())
        throw CurveEditError(knob_of(node, knob) + " cannot take a keyshape at frame " +
                             number(*frame) + " whose structure differs from its keyshape at " +
                             number(key.first) + ": the new curves have " + why +
                             ". Keyshapes blend point for point.");
    }
    Zarn::Morvane::set_keyshape(value.keys, *frame, curves);
    value.current = curves;
  }
  // Knobs without an edit are compared too. With 2 curves in each of srcgrid and dstgrid, an edit
  // giving srcgrid 3 is refused unless the same call gives dstgrid 3 as well.
  for (const auto& [knob, value] : after) {
    const size_t count = value.current.curves.size();
    const size_t first = after.front().second.current.curves.size();
    if (count != first)
      throw CurveEditError("The curve knobs of node " + node.name() + " would hold " +
                           curves_text(first) + " in " + after.front().first + " and " +
                           curves_text(count) + " in " + knob +
                           ": curve i of one pairs with curve i of the other, so set them "
                           "together with as many curves.");
  }
  // Placed after the last check, so an edit refused by one leaves the node's frame alone.
  if (frame) node.set_ui_frame(*frame);
  // A knob that refuses its text puts back the ones set before it.
  size_t set = 0;
  try {
    for (; set < after.size(); ++set) {
      const std::string text = knob_text(after[set].second);
      // A knob whose text comes out the same is not written at all.
      if (text != before[set]) write_knob(graph, node, after[set].first, text);
    }
  } catch (...) {
    // `set` is declared outside the try block so that it still tells here how far the loop got:
    // the knobs before it get their old text back, and the error goes on to the caller.
    for (size_t k = 0; k < set; ++k) write_knob(graph, node, after[k].first, before[k]);
    throw;
  }
}

std::vector<double> keyshape_frames(Zy::Host::Node& node, const std::string& knob) {
  std::vector<double> frames;
  for (const auto& key : curve_knob_value(node, knob).keys) frames.push_back(key.first);
  return frames;
}

void set_keyshape(Zy::Host::Graph& graph, Zy::Host::Node& node, const std::string& knob,
                  double frame) {
  // The key stores the curves as they are at this frame, and the value's current curves are left
  // as read. The frame is checked before curves_at is asked for it.
  CurveKnobValue value = curve_knob_value(node, knob);
  check_frame(node, knob, frame);
  Zarn::Morvane::set_keyshape(value.keys, frame, curves_at(value, frame));
  write_knob(graph, node, knob, value);
}

void clear_keyshape(Zy::Host::Graph& graph, Zy::Host::Node& node, const std::string& knob,
                    double frame) {
  // The match is exact, so 24.5 doesn't find a key at 24. With keys at 1 and 24, asking for 12
  // throws "has no keyshape at frame 12; it has keyshapes at frames 1, 24." Only the key table is
  // edited; the current curves stay.
  CurveKnobValue value = curve_knob_value(node, knob);
  // A NaN would find any key: under `<` it is equivalent to every frame.
  if (std::isnan(frame) || value.keys.find(frame) == value.keys.end())
    throw CurveEditError(
        knob_of(node, knob) + " has no keyshape at frame " + number(frame) +
        (value.keys.empty() ? "; it has none." : "; it has " + keyshapes_text(value.keys) + "."));
  Zarn::Morvane::remove_keyshape(value.keys, frame);
  write_knob(graph, node, knob, value);
}

}  // namespace morvane
