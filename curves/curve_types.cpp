// SPDX-License-Identifier: Apache-2.0
// Resizing and copying of curve sets.
#include "curve_types.h"

#include "Zy/Image/Hash.h"

namespace Zarn::Morvane {

void resize_curves(StrokeSet& set, size_t n) {
  if (set.curves.size() > n) {
    // Erasing from the end side leaves the curves below n, and so their indices, as they were.
    set.curves.erase(set.curves.begin() + static_cast<std::ptrdiff_t>(n), set.curves.end());
    return;
  }
  while (set.curves.size() < n) {
    Stroke& curve = set.curves.emplace_back();
    curve.points.reserve(kReservedPoints);
  }
}

void copy_curves(StrokeSet& target, const StrokeSet& source) {
  resize_curves(target, source.curves.size());
  for (size_t i = 0; i < source.curves.size(); ++i) {
    // Assigns into the existing vectors, so their storage can be reused when the same target is
    // filled again.
    target.curves[i].points = source.curves[i].points;
    target.curves[i].flags = source.curves[i].flags;
  }
}

void hash_curves(Zy::Image::Hash& hash, const StrokeSet& set) {
  for (const Stroke& curve : set.curves) {
    // Flags are hashed for empty curves too, so adding an empty curve still feeds the hash; the
    // test below skips just the point bytes.
    hash.append(static_cast<int>(curve.flags));
    if (!curve.points.empty()) {
      hash.append(curve.points.data(), curve.points.size() * sizeof(ControlPoint));
    }
  }
}

}  // namespace Zarn::Morvane
