// SPDX-License-Identifier: Apache-2.0
// The pixel engine: rows of the warped image, and the node's rows by output
// mode. Output rows are in proxy pixels, the warp in full-size pixels; every
// output pixel centre is mapped (output position -> input position) and input
// 0 is sampled there with the footprint of the mapped neighbours.
#include <vector>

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

// The input positions, in output pixels, that the pixel centres
// (X + 0.5, py) for x <= X < r show: the full-size positions of a row
// mapped together.
void mapped_row(WarpGeo& geo, const OutputContext& context, int x, int r, float py,
                std::vector<Vector2>& out) {
  const size_t count = static_cast<size_t>(r - x);
  std::vector<double> fx(count);
  for (size_t i = 0; i < count; ++i)
    fx[i] = full_size(context, static_cast<float>(x + static_cast<int>(i)) + 0.5f, py).x;
  std::vector<MappedPoint> m(count);
  map_row(geo, fx.data(), count, full_size(context, 0.0f, py).y, m.data());
  out.resize(count);
  for (size_t i = 0; i < count; ++i) out[i] = to_output(context, m[i]);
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
  if (r <= x) return;
  InterestRatchet ratchet;
  Pixel pixel(channels);
  pixel.interest_ratchet = &ratchet;
  const OutputContext& context = outputContext();
  // This row's centres one past the span (the last pixel's next neighbour)
  // and the next row's, each mapped once.
  std::vector<Vector2> here, next;
  mapped_row(warp_geo, context, x, r + 1, static_cast<float>(y) + 0.5f, here);
  mapped_row(warp_geo, context, x, r, static_cast<float>(y) + 1.5f, next);
  for (int X = x; X < r; ++X) {
    // q: this pixel's centre; u: the next pixel in this row; v: the same
    // column in the next row.
    const size_t i = static_cast<size_t>(X - x);
    const Vector2 q = here[i], u = here[i + 1], v = next[i];
    in->sample(q, u - q, v - q, pixel);
    for (Channel z : channels) row.writable(z)[X] = pixel[z];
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
