// SPDX-License-Identifier: Apache-2.0
// Keyshape lookup, evaluation and editing.
#include "keyshapes.h"

#include <algorithm>
#include <cmath>

namespace Zarn::Morvane {

KeyBracket bracket_keys(const KeyshapeTable& keys, double t) {
  KeyBracket result;
  if (keys.empty() || std::isnan(t)) return result;
  auto set_both = [&result](KeyshapeTable::const_iterator key) {
    result.earlier = result.later = key->second.get();
    result.earlier_frame = result.later_frame = key->first;
  };
  const auto exact = keys.find(t);
  if (exact != keys.end()) {
    set_both(exact);
    return result;
  }
  const auto later = keys.upper_bound(t);
  if (later == keys.end()) {
    set_both(std::prev(keys.end()));
  } else if (later == keys.begin()) {
    set_both(later);
  } else {
    const auto earlier = std::prev(later);
    result.earlier = earlier->second.get();
    result.earlier_frame = earlier->first;
    result.later = later->second.get();
    result.later_frame = later->first;
  }
  return result;
}

namespace {

// Blends the indices that `current` and both keys have. Script text and paste
// can bring in keyshapes of another shape; curves and points that a key lacks
// keep their current values rather than being read past the key's end.
void blend_keys(StrokeSet& current, const StrokeSet& earlier, const StrokeSet& later, float w) {
  const float u = 1.0f - w;
  auto mix = [u, w](float a, float b) { return a * u + b * w; };
  const size_t curve_count =
      std::min({current.curves.size(), earlier.curves.size(), later.curves.size()});
  for (size_t i = 0; i < curve_count; ++i) {
    std::vector<ControlPoint>& points = current.curves[i].points;
    const std::vector<ControlPoint>& a = earlier.curves[i].points;
    const std::vector<ControlPoint>& b = later.curves[i].points;
    const size_t point_count = std::min({points.size(), a.size(), b.size()});
    for (size_t j = 0; j < point_count; ++j) {
      ControlPoint& p = points[j];
      p.x = mix(a[j].x, b[j].x);
      p.y = mix(a[j].y, b[j].y);
      p.in_dx = mix(a[j].in_dx, b[j].in_dx);
      p.in_dy = mix(a[j].in_dy, b[j].in_dy);
      p.out_dx = mix(a[j].out_dx, b[j].out_dx);
      p.out_dy = mix(a[j].out_dy, b[j].out_dy);
    }
  }
}

}  // namespace

void evaluate_keyshapes(StrokeSet& current, double& cached_frame, const KeyshapeTable& keys,
                        double t) {
  if (t == cached_frame) return;
  cached_frame = t;
  const KeyBracket bracket = bracket_keys(keys, t);
  if (bracket.earlier == nullptr || bracket.later == nullptr) return;
  if (bracket.earlier == bracket.later) {
    copy_curves(current, *bracket.earlier);
    return;
  }
  const double w = (t - bracket.earlier_frame) / (bracket.later_frame - bracket.earlier_frame);
  blend_keys(current, *bracket.earlier, *bracket.later, static_cast<float>(w));
}

void set_keyshape(KeyshapeTable& keys, double t, const StrokeSet& source) {
  if (!std::isfinite(t)) return;
  const auto existing = keys.find(t);
  if (existing != keys.end()) {
    copy_curves(*existing->second, source);
    return;
  }
  // Filled before it is inserted, so a failed allocation leaves no empty key.
  auto set = std::make_unique<StrokeSet>();
  copy_curves(*set, source);
  keys.emplace(t, std::move(set));
}

void remove_keyshape(KeyshapeTable& keys, double t) {
  // A NaN compares equal to every key under `<`, so erase would empty the table.
  if (std::isnan(t)) return;
  keys.erase(t);
}

}  // namespace Zarn::Morvane
