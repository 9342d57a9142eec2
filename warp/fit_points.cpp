// SPDX-License-Identifier: Apache-2.0
// Fit point lists from correspondences: non-finite ones out, coincident ones merged.
#include "warp/fit_points.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace Zarn::Morvane {

namespace {

using Zy::Image::Vector3;

// The position's two floats as one key; adding 0 turns -0 into +0, which
// the kernel does not tell apart from it either.
uint64_t position_key(const Vector3& p) {
  const float x = p.x + 0.0f, y = p.y + 0.0f;
  uint32_t bx = 0, by = 0;
  std::memcpy(&bx, &x, sizeof bx);
  std::memcpy(&by, &y, sizeof by);
  return (static_cast<uint64_t>(bx) << 32) | by;
}

}  // namespace

FitPointsMade make_fit_points(const std::vector<Vector3>& x_in, const std::vector<Vector3>& y_in,
                              std::vector<Vector3>& x_out, std::vector<Vector3>& y_out) {
  FitPointsMade made;
  x_out.clear();
  y_out.clear();
  x_out.reserve(x_in.size());
  y_out.reserve(y_in.size());
  std::unordered_map<uint64_t, size_t> first;  // position -> its entry in the outputs
  first.reserve(x_in.size());
  struct Sum {
    double x = 0.0, y = 0.0;
    size_t count = 0;
  };
  std::vector<Sum> sums;
  sums.reserve(x_in.size());
  for (size_t i = 0; i < x_in.size() && i < y_in.size(); ++i) {
    const Vector3& px = x_in[i];
    const Vector3& py = y_in[i];
    if (!std::isfinite(px.x) || !std::isfinite(px.y)) {
      ++made.positions_not_finite;
      continue;
    }
    if (!std::isfinite(px.z) || !std::isfinite(py.z)) {
      ++made.values_not_finite;
      continue;
    }
    const auto [at, added] = first.emplace(position_key(px), x_out.size());
    if (added) {
      x_out.push_back(px);
      y_out.push_back(py);
      sums.push_back({});
    } else {
      ++made.merged;
    }
    Sum& sum = sums[at->second];
    sum.x += px.z;
    sum.y += py.z;
    ++sum.count;
  }
  if (made.merged == 0) return made;
  for (size_t k = 0; k < x_out.size(); ++k) {
    if (sums[k].count < 2) continue;
    const double count = static_cast<double>(sums[k].count);
    x_out[k].z = static_cast<float>(sums[k].x / count);
    y_out[k].z = static_cast<float>(sums[k].y / count);
  }
  return made;
}

}  // namespace Zarn::Morvane
