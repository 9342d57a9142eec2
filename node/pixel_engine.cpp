// SPDX-License-Identifier: Apache-2.0
// The pixel engine: rows of the warped image, and the node's rows by output
// mode. Output rows are in proxy pixels, the warp in full-size pixels; every
// output pixel centre is mapped (output position -> input position) and input
// 0 is sampled there with the footprint of the mapped neighbours.
#include <array>

#include "Zy/Image/Pixel.h"
#include "Zy/Image/Row.h"
#include "node/morvane_iop.h"
#include "warp/warp_field.h"

namespace Zarn::Morvane {

using namespace Zy::Image;

namespace {

// Output (proxy) pixels to full-size pixels, in double.
struct FullSize {
  double x, y;
};
FullSize full_size(const OutputContext& context, float px, float py) {
  const Vector2 s = context.proxy_scale(), t = context.proxy_offset();
  return {(static_cast<double>(px) - t.x) / s.x, (static_cast<double>(py) - t.y) / s.y};
}

// A mapped full-size position back in output pixels, through floats.
Vector2 to_output(const OutputContext& context, const MappedPoint& m) {
  const Vector2 s = context.proxy_scale(), t = context.proxy_offset();
  const float mx = static_cast<float>(m.x), my = static_cast<float>(m.y);
  return {t.x + s.x * mx, t.y + s.y * my};
}

// The input position, in output pixels, that output position (px, py) shows.
Vector2 mapped(WarpGeo& geo, const OutputContext& context, float px, float py) {
  const FullSize f = full_size(context, px, py);
  return to_output(context, map_point(geo, f.x, f.y));
}

// mapped() of two output positions, computed together.
std::array<Vector2, 2> mapped_pair(WarpGeo& geo, const OutputContext& context, Vector2 a,
                                   Vector2 b) {
  const FullSize fa = full_size(context, a.x, a.y), fb = full_size(context, b.x, b.y);
  const auto m = map_point_pair(geo, fa.x, fa.y, fb.x, fb.y);
  return {to_output(context, m[0]), to_output(context, m[1])};
}

// Row y of an input as it stands; an unconnected input is black.
void get_input(Iop* in, int y, int x, int r, const ChannelSet& channels, Row& row) {
  if (in)
    in->get(y, x, r, channels, row);
  else
    row.erase(channels, x, r);
}

}  // namespace

void MorvaneMath::fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) {
  Iop* in = input(0);
  // Passed through unwarped at amount 0 (NaN is not 0: it warps), and black
  // when there is nothing to sample.
  if (warp_geo.warp_amount == 0.0 || !in) {
    get_input(in, y, x, r, channels, row);
    return;
  }
  InterestRatchet ratchet;
  Pixel pixel(channels);
  pixel.interest_ratchet = &ratchet;
  const OutputContext& context = outputContext();
  const float row_centre = static_cast<float>(y) + 0.5f;
  const float next_row_centre = static_cast<float>(y) + 1.5f;
  Vector2 q = mapped(warp_geo, context, static_cast<float>(x) + 0.5f, row_centre);
  for (int X = x; X < r; ++X) {
    // v: the same column in the next row; u: the next pixel in this row.
    const auto [v, u] =
        mapped_pair(warp_geo, context, {static_cast<float>(X) + 0.5f, next_row_centre},
                    {static_cast<float>(X) + 1.5f, row_centre});
    in->sample(q, u - q, v - q, pixel);
    for (Channel z : channels) row.writable(z)[X] = pixel[z];
    q = u;  // the next pixel's centre, already mapped
  }
}

// The child comes from a validation in a mode that uses it; rows asked for
// without one read black, like an unconnected input.
void MorvaneIop::child_row(int y, int x, int r, const ChannelSet& channels, Row& row) {
  if (dst_warp)
    dst_warp->fill_row(y, x, r, channels, row);
  else
    row.erase(channels, x, r);
}

void MorvaneIop::fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) {
  switch (showwhat) {
    case Show_Src:
      get_input(input(0), y, x, r, channels, row);
      return;
    case Show_SrcWarp:
      MorvaneMath::fill_row(y, x, r, channels, row);
      return;
    case Show_Dst:
      get_input(input(1), y, x, r, channels, row);
      return;
    case Show_DstWarp:
      child_row(y, x, r, channels, row);
      return;
    case Show_Blend:
      break;
    default:
      return;  // an unknown mode computes nothing
  }
  const float b = blend;
  if (!(b < 1.0f)) {  // 1 or more, or NaN: the child's image alone
    child_row(y, x, r, channels, row);
    return;
  }
  MorvaneMath::fill_row(y, x, r, channels, row);
  if (!(b > 0.0f) || !dst_warp) return;
  Row other(x, r);
  dst_warp->fill_row(y, x, r, channels, other);
  const float keep = 1.0f - b;
  for (Channel z : channels) {
    float* out = row.writable(z);
    const float* theirs = other[z];
    for (int X = x; X < r; ++X) out[X] = out[X] * keep + theirs[X] * b;
  }
}

}  // namespace Zarn::Morvane
