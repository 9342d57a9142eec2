// SPDX-License-Identifier: Apache-2.0
// Whole-set edits of a curve knob pair.
#include "curve_set_edits.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace Zarn::Morvane {

namespace {

bool same_point(const ControlPoint& a, const ControlPoint& b) {
  // Compares raw bytes; the size assertion in curve_types.h rules out padding between the fields.
  // An untouched copy matches even if it holds a NaN, while 0.0 and -0.0 count as different.
  return std::memcmp(&a, &b, sizeof(ControlPoint)) == 0;
}

bool same_curve(const Stroke& a, const Stroke& b) {
  // The sizes must match before std::equal runs, because it reads as many points from `b` as `a`
  // has.
  return a.flags == b.flags && a.points.size() == b.points.size() &&
         std::equal(a.points.begin(), a.points.end(), b.points.begin(), same_point);
}

bool same_structure(const StrokeSet& a, const StrokeSet& b) {
  // Equal counts make it valid to index `b` with the indices of `a` below.
  if (a.curves.size() != b.curves.size()) return false;
  for (size_t i = 0; i < a.curves.size(); ++i)
    if (a.curves[i].points.size() != b.curves[i].points.size() ||
        a.curves[i].closed() != b.curves[i].closed())
      return false;
  return true;
}

// Every set of one knob: its current curves, then each keyshape.
template <class Visit>
void each_set(KnobCurves knob, Visit visit) {
  visit(knob.current);
  for (auto& [frame, set] : knob.keys) visit(*set);
}

// Pads every set of both knobs to the larger current count, so what is
// appended next lands at the same index everywhere.
size_t pad_to_common_count(KnobCurves source, KnobCurves destination) {
  // Takes the current counts alone, so a key longer than this must be cut beforehand. With 3
  // source and 5 destination curves the count is 5, and the source sets gain open, empty curves at
  // indices 3 and 4.
  const size_t count = std::max(source.current.curves.size(), destination.current.curves.size());
  const auto pad = [count](StrokeSet& set) {
    // resize_curves also erases, so the test keeps this step from dropping curves of a longer set.
    if (set.curves.size() < count) resize_curves(set, count);
  };
  each_set(source, pad);
  each_set(destination, pad);
  return count;
}

// Keeps every key of a knob to its current curve count, so appended curves
// sit at the same index in each (keys of another shape come from script text).
void truncate_keys_to(KnobCurves knob, size_t count) {
  // With 3 current curves, a key of 5 is cut to 3. Otherwise the next appended curve would land at
  // index 5 in that key but at 3 in the current set. Shorter keys are left for
  // pad_to_common_count.
  for (auto& [frame, set] : knob.keys)
    if (set->curves.size() > count) resize_curves(*set, count);
}

}  // namespace

Stroke border_curve(float width, float height) {
  Stroke curve;
  curve.flags = kStrokeClosed;
  for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, std::pair{width, 0.0f},
                             std::pair{width, height}, std::pair{0.0f, height}}) {
    // The default tangents are zero, which makes the sides straight. has_border_curve compares
    // point by point, so the corner order above matters to it as well.
    ControlPoint p;
    p.x = x;
    p.y = y;
    curve.points.push_back(p);
  }
  return curve;
}

bool has_border_curve(const StrokeSet& set, float width, float height) {
  const Stroke border = border_curve(width, height);
  return std::any_of(set.curves.begin(), set.curves.end(), [&border](const Stroke& curve) {
    return curve.closed() && curve.points.size() == border.points.size() &&
           std::equal(curve.points.begin(), curve.points.end(), border.points.begin(),
                      [](const ControlPoint& a, const ControlPoint& b) {
                        // Compares by value instead of with same_point, so a tangent of -0.0 still
                        // passes and the point's flags play no part. The corners must match
                        // exactly: a border made for another frame size is not recognised.
                        return a.x == b.x && a.y == b.y && a.in_dx == 0 && a.in_dy == 0 &&
                               a.out_dx == 0 && a.out_dy == 0;
                      });
  });
}

bool pin_border(KnobCurves source, KnobCurves destination, float width, float height) {
  // Looks at the current sets, not at the keys. When one knob alone holds the border, the pair is
  // still appended to both, since the existing border has no border in the other set to pair with.
  if (has_border_curve(source.current, width, height) &&
      has_border_curve(destination.current, width, height))
    return false;
  StrokeSet border;
  border.curves.push_back(border_curve(width, height));
  append_curve_pairs(source, destination, border, border);
  return true;
}

void clear_all_curves(KnobCurves source, KnobCurves destination) {
  // The loop copies the KnobCurves, but their members are references, so the edits reach the knobs
  // themselves.
  for (KnobCurves knob : {source, destination}) {
    resize_curves(knob.current, 0);
    knob.keys.clear();
  }
}

size_t append_curve_pairs(KnobCurves source, KnobCurves destination, const StrokeSet& source_curves,
                          const StrokeSet& destination_curves) {
  // Cutting comes before padding: once no key exceeds its knob's current count, padding brings all
  // sets to exactly `first` curves. With current counts 2 and 4 and a source key of 6, that key
  // goes to 2, then to 4, and the new curves start at index 4.
  truncate_keys_to(source, source.current.curves.size());
  truncate_keys_to(destination, destination.current.curves.size());
  const size_t first = pad_to_common_count(source, destination);
  const auto append = [](const StrokeSet& from) {
    // Holds a reference to the caller's set, which must not be one of the sets being extended: a
    // vector cannot insert a range of its own elements.
    return [&from](StrokeSet& set) {
      set.curves.insert(set.curves.end(), from.curves.begin(), from.curves.end());
    };
  };
  each_set(source, append(source_curves));
  each_set(destination, append(destination_curves));
  return first;
}

std::vector<double> keys_holding_old_curves(const KeyshapeTable& keys, double frame,
                                            const StrokeSet& before, const StrokeSet& after) {
  std::vector<size_t> changed;
  // If the edit altered the structure, `changed` stays empty and the keys are judged by structure
  // alone.
  if (same_structure(before, after))
    for (size_t i = 0; i < after.curves.size(); ++i)
      if (!same_curve(before.curves[i], after.curves[i])) changed.push_back(i);
  std::vector<double> frames;
  for (const auto& entry : keys) {
    // A plain reference: lambdas cannot capture structured bindings before C++20.
    const double key = entry.first;
    const auto& set = entry.second;
    // Skips the key at `frame` itself, using the same `<` equivalence by which the map tells its
    // keys apart.
    if (!(key < frame) && !(frame < key)) continue;
    const bool stale =
        !same_structure(*set, after) || std::any_of(changed.begin(), changed.end(), [&](size_t i) {
          // Indexing is valid because the structure test before it has already matched this key to
          // `after`. If the edit moved curve 1, a key whose curve 1 is still byte for byte the old
          // one is stale; a key with its own shape there is not.
          return same_curve(set->curves[i], before.curves[i]);
        });
    if (stale) frames.push_back(key);
  }
  return frames;
}

std::string old_curves_message(const std::vector<double>& frames) {
  if (frames.empty()) return {};
  std::ostringstream text;
  text << (frames.size() == 1 ? "the key at " : "keys at ");
  for (size_t i = 0; i < frames.size(); ++i) text << (i ? ", " : "") << frames[i];
  text << (frames.size() == 1 ? " still holds the old curves: clear it or set it"
                              : " still hold the old curves: clear them or set them");
  return text.str();
}

}  // namespace Zarn::Morvane
