// SPDX-License-Identifier: Apache-2.0
// Iop::sample, the filter behind warps, and the pixels it reads.
//
// The filter is an area average over the footprint's bounding box. With c the
// centre and du, dv the derivatives, the footprint is the parallelogram
// c + a du + b dv, |a|, |b| <= 1/2. Its bounding box is wx = |du.x| + |dv.x|
// wide and wy = |du.y| + |dv.y| high, each widened to at least one pixel and
// capped at kMaxWidth pixels. Each input pixel counts as constant over its
// square and is weighted by the area that it shares with the box, divided by
// the box's area; the weights are separable (x overlap times y overlap).
//
// - One pixel wide, the box average is linear interpolation between pixel
//   centres: unit and magnifying footprints filter bilinearly, and a sample at
//   a pixel centre with du = (1, 0), dv = (0, 1) returns that pixel exactly,
//   so the identity warp is lossless.
// - Wider footprints average all that they cover, so a squeezing warp does
//   not alias. The weights change continuously with the footprint: there is
//   no seam where a warp passes from stretching to squeezing.
// - A pixel that shares no area with the box gets no weight and is not read,
//   so a NaN or infinite neighbour cannot leak into a sample beside it.
// - Outside the data (the requested part of the data box) every channel is 0,
//   and the part of a box lying there adds 0: no edge mode is applied.
// - A rotated or sheared footprint is averaged over its bounding box, a
//   little wider than the parallelogram (up to 41 % at 45 degrees).
// - A centre that is not finite samples nothing and yields 0; a NaN width
//   counts as one pixel and an infinite one as kMaxWidth.
#include <algorithm>
#include <cmath>

#include "Zy/Image/Pixel.h"
#include "Zy/Image/Row.h"
#include "parallel_rows.h"
#include "sample_cache.h"

namespace Zy::Image {

namespace {

// Widest footprint averaged, in pixels: bounds the cost of a sample where a
// warp collapses a large area; squeezes beyond it alias.
constexpr double kMaxWidth = 32.0;
constexpr int kMaxCells = static_cast<int>(kMaxWidth) + 2;

double filter_width(float a, float b) {
  const double w = std::fabs(static_cast<double>(a)) + std::fabs(static_cast<double>(b));
  return std::isnan(w) ? 1.0 : std::clamp(w, 1.0, kMaxWidth);
}

// Weights of the cells of one axis that the interval centre +- width / 2
// overlaps, clipped to [from, to): returns their number and sets `first` to
// the index of the first. Cells without overlap are left out.
int axis_weights(double centre, double width, int from, int to, int& first,
                 float (&weight)[kMaxCells]) {
  const double lo = centre - width / 2, hi = centre + width / 2;
  const double start = std::max(std::floor(lo), static_cast<double>(from));
  const double end = std::min(std::ceil(hi), static_cast<double>(to));
  int count = 0;
  for (double cell = start; cell < end; cell += 1.0) {
    const double overlap = std::min(cell + 1.0, hi) - std::max(cell, lo);
    if (overlap <= 0.0) continue;
    if (count == 0) first = static_cast<int>(cell);
    weight[count++] = static_cast<float>(overlap / width);
  }
  return count;
}

}  // namespace

const ImagePlane& Iop::sample_plane() {
  SampleCache& cache = *sample_cache_;
  tbb::collaborative_call_once(cache.once, [this, &cache] {
    if (const ImagePlane* own = memory_plane()) {
      cache.plane = own;
      return;
    }
    const bool asked = request_count_ > 0;
    Box area = asked ? requested_box_ : info_.box;
    area.intersect(info_.box);
    const ChannelSet channels = (asked ? requested_channels_ : info_.channels) & info_.channels;
    cache.copy = ImagePlane(area, channels);
    const Box& box = cache.copy.box();
    detail::parallel_rows(box.y(), box.t(), [this, &cache, &box, &channels](int first, int end) {
      Row row(box.x(), box.r());
      for (int y = first; y < end; ++y) {
        get(y, box.x(), box.r(), channels, row);
        cache.copy.write_row(y, box.x(), box.r(), row);
      }
    });
    cache.plane = &cache.copy;
  });
  return *cache.plane;
}

void Iop::sample(const Vector2& center, const Vector2& du, const Vector2& dv, Pixel& out) {
  out.erase();
  const ImagePlane& plane = sample_plane();
  const Box& box = plane.box();
  Box read;
  float wx[kMaxCells], wy[kMaxCells];
  int x0 = 0, y0 = 0, nx = 0, ny = 0;
  if (std::isfinite(center.x) && std::isfinite(center.y) && !box.empty()) {
    nx = axis_weights(center.x, filter_width(du.x, dv.x), box.x(), box.r(), x0, wx);
    ny = axis_weights(center.y, filter_width(du.y, dv.y), box.y(), box.t(), y0, wy);
  }
  if (nx > 0 && ny > 0) {
    int where[Chan_Last + 1];
    Channel which[Chan_Last + 1];
    int n = 0;
    for (Channel z : out.channels())
      if (plane.index(z) >= 0) which[n] = z, where[n++] = plane.index(z);
    float sum[Chan_Last + 1];
    bool first = true;  // the first tap is assigned, so a single tap of weight 1 is exact
    for (int j = 0; j < ny; ++j) {
      const float* p = plane.pixel(x0, y0 + j);
      for (int i = 0; i < nx; ++i, p += plane.channel_count()) {
        const float w = wx[i] * wy[j];
        for (int k = 0; k < n; ++k) sum[k] = first ? w * p[where[k]] : sum[k] + w * p[where[k]];
        first = false;
      }
    }
    for (int k = 0; k < n; ++k) out[which[k]] = sum[k];
    read = Box(x0, y0, x0 + nx, y0 + ny);
  }
  if (out.interest_ratchet) out.interest_ratchet->touch(read);
}

}  // namespace Zy::Image
