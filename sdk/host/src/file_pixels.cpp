// SPDX-License-Identifier: Apache-2.0
// Rows from files into planes, and bands of frames to encoders.
#include "file_pixels.h"

#include "parallel_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Zy::Host {

namespace {

// Converts `rows` rows of `width` pixels of `stride` floats each, starting
// at `first`, on every core: conversions of large images cost.
void convert_rows(float* first, size_t rows, size_t width, int stride,
                  const ColourConversion& conversion) {
  // Leaves the floats untouched when the conversion changes nothing, which spares the thread
  // start-up as well.
  if (!conversion.converts() || rows == 0) return;
  const size_t row_values = width * static_cast<size_t>(stride);
  // Each worker gets a run of rows [y, end) and converts it in a single apply call. That relies on
  // the rows lying back to back with no padding, so row y starts at y * width * stride floats from
  // `first`.
  Image::detail::parallel_rows(0, static_cast<int>(rows), [&](int y, int end) {
    conversion.apply(first + static_cast<size_t>(y) * row_values,
                     static_cast<size_t>(end - y) * width, stride);
  });
}

}  // namespace

// Builds one grey pixel per key, converts them all in one call, then splits the result into three
// lookup lists indexed by code. A pixel's red can then be looked up without knowing its green and
// blue, which holds only while the conversion treats the channels separately.
CodeTable::CodeTable(std::vector<float> keys, const ColourConversion& conversion)
    : keys_(std::move(keys)) {
  std::vector<float> grey(keys_.size() * 3);
  for (size_t i = 0; i < keys_.size(); ++i)
    grey[3 * i] = grey[3 * i + 1] = grey[3 * i + 2] = keys_[i];
  conversion.apply(grey.data(), keys_.size(), 3);
  for (size_t c = 0; c < 3; ++c) {
    rgb_[c].resize(keys_.size());
    for (size_t i = 0; i < keys_.size(); ++i) rgb_[c][i] = grey[3 * i + c];
  }
}

namespace {

// Where the file's red, green, blue and alpha are among a pixel's samples.
struct Layout {
  // Red is sample 0 in every layout. With one or two channels green and blue point at sample 0
  // too, so grey with alpha (channels 2, alpha 1) gives 0, 0, 1. An alpha index outside the
  // channels counts as none.
  int green, blue, alpha;  // alpha -1: opaque
  explicit Layout(const FileRows& rows)
      : green(rows.channels >= 3 ? 1 : 0),
        blue(rows.channels >= 3 ? 2 : 0),
        alpha(rows.alpha >= 0 && rows.alpha < rows.channels ? rows.alpha : -1) {}
};

// Finds picture row y in a buffer whose first row is rows.bottom. With bottom 100, width 10 and 3
// channels, row 102 starts 60 samples in. y must not be below bottom.
template <typename Sample>
const Sample* row_of(const Sample* samples, const FileRows& rows, int y) {
  return samples + static_cast<size_t>(y - rows.bottom) * static_cast<size_t>(rows.width) *
                       static_cast<size_t>(rows.channels);
}

}  // namespace

// Spreads the samples into RGBA first and converts the whole box afterwards in parallel. Each row
// writes rows.width pixels from the box's left edge, so that width has to match the box's, and the
// plane must be interleaved with four floats per pixel.
void copy_rows(const float* samples, const FileRows& rows, const ColourConversion& conversion,
               ImagePlane& plane) {
  const Box& box = plane.box();
  const Layout at(rows);
  for (int y = box.y(); y < box.t(); ++y) {
    const float* from = row_of(samples, rows, y);
    float* to = plane.writable_pixel(box.x(), y);
    for (int i = 0; i < rows.width; ++i, from += rows.channels, to += 4) {
      to[0] = from[0], to[1] = from[at.green], to[2] = from[at.blue];
      to[3] = at.alpha >= 0 ? from[at.alpha] : 1.0f;
    }
  }
  // An empty box has no first pixel to point at, so the conversion is not started for it.
  if (!box.empty())
    convert_rows(plane.writable_pixel(box.x(), box.y()), static_cast<size_t>(box.h()),
                 static_cast<size_t>(box.w()), 4, conversion);
}

// Needs no conversion pass afterwards, because the table already holds converted values. Each
// sample is used directly as an index, so the table must have an entry for every code that can
// occur in the samples.
template <typename Code>
void copy_rows(const Code* samples, const FileRows& rows, const CodeTable& table,
               ImagePlane& plane) {
  const Box& box = plane.box();
  const Layout at(rows);
  const std::vector<float>&red = table.channel(0), &green = table.channel(1),
        &blue = table.channel(2), &keys = table.keys();
  for (int y = box.y(); y < box.t(); ++y) {
    const Code* from = row_of(samples, rows, y);
    float* to = plane.writable_pixel(box.x(), y);
    for (int i = 0; i < rows.width; ++i, from += rows.channels, to += 4) {
      to[0] = red[from[0]], to[1] = green[from[at.green]], to[2] = blue[from[at.blue]];
      // Alpha comes from the unconverted keys, since colour conversion applies to red, green and
      // blue only.
      to[3] = at.alpha >= 0 ? keys[from[at.alpha]] : 1.0f;
    }
  }
}

// The template's body is in this source file, so other sources can link only to the code types
// instantiated here. A new sample type needs its own line.
template void copy_rows(const uint8_t*, const FileRows&, const CodeTable&, ImagePlane&);
template void copy_rows(const uint16_t*, const FileRows&, const CodeTable&, ImagePlane&);

// Chooses the band height and allocates the buffer once. For 1920 pixels of 4 channels a row takes
// 30720 bytes, 1092 rows fit in kBandBytes, and rounding down to whole groups gives 1024. `plane`
// is kept by reference and must outlive the band.
FrameBand::FrameBand(const ImagePlane& plane, int width, int height, int channels)
    : plane_(plane), width_(width), height_(height), channels_(channels) {
  // Whole groups of 256 rows (a multiple of every OpenEXR compression's
  // row group) keep each band's blocks compressing in parallel.
  constexpr int kGroup = 256;
  // Counting at least one pixel keeps the division below defined for a zero width.
  const size_t row_bytes =
      static_cast<size_t>(std::max(width, 1)) * static_cast<size_t>(channels) * sizeof(float);
  const int fit = static_cast<int>(std::min<size_t>(kBandBytes / row_bytes, INT32_MAX));
  // The lower bound wins over the byte budget: if fewer than 256 rows fit, the rounding gives 0
  // and the band still takes 256 rows, or the whole frame if that is shorter. The result is never
  // below 1, so a caller stepping by rows() moves on.
  rows_ =
      std::clamp(fit / kGroup * kGroup, std::min(kGroup, std::max(height, 1)), std::max(height, 1));
  band_.resize(static_cast<size_t>(std::min(rows_, std::max(height, 0))) *
               static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(channels));
}

// Writes from the start of the buffer whatever `first` is, so end - first must not exceed rows().
// Every float of those rows is set, because the buffer still holds the previous band.
void FrameBand::fill(int first, int end, const ColourConversion& conversion) {
  const Channel order[4] = {Chan_Red, Chan_Green, Chan_Blue, Chan_Alpha};
  const size_t w = static_cast<size_t>(width_), nch = static_cast<size_t>(channels_);
  Box inside = plane_.box();
  // Cropping to the frame keeps the offsets below within one row even when the plane's box reaches
  // past the frame's edges.
  inside.intersect(Box(0, 0, width_, height_));
  const int stride = plane_.channel_count();
  // The plane holds exactly the file's channels in the file's order: rows
  // are copied whole.
  bool same_layout = stride == channels_;
  for (int c = 0; c < channels_; ++c) same_layout = same_layout && plane_.index(order[c]) == c;
  for (int r = first; r < end; ++r) {
    float* to = band_.data() + static_cast<size_t>(r - first) * w * nch;
    // In a frame 1080 rows high, file row 0 is plane row 1079 and file row 1079 is plane row 0.
    const int y = height_ - 1 - r;  // files count rows downwards
    if (y < inside.y() || y >= inside.t() || inside.empty()) {
      std::fill(to, to + w * nch, 0.0f);
      continue;
    }
    // Zeroes the pixels left and right of the plane's box; the part between them is filled next.
    std::fill(to, to + static_cast<size_t>(inside.x()) * nch, 0.0f);
    std::fill(to + static_cast<size_t>(inside.r()) * nch, to + w * nch, 0.0f);
    float* at = to + static_cast<size_t>(inside.x()) * nch;
    const float* from = plane_.pixel(inside.x(), y);
    if (same_layout) {
      std::memcpy(at, from, static_cast<size_t>(inside.w()) * nch * sizeof(float));
      continue;
    }
    for (int c = 0; c < channels_; ++c) {
      const int index = plane_.index(order[c]);
      float* value = at + c;
      // A channel the plane lacks is written as zero, alpha included.
      if (index < 0) {
        for (int x = 0; x < inside.w(); ++x, value += nch) *value = 0.0f;
        continue;
      }
      const float* source = from + index;
      for (int x = 0; x < inside.w(); ++x, source += stride, value += nch) *value = *source;
    }
  }
  convert_rows(band_.data(), static_cast<size_t>(end - first), w, channels_, conversion);
}

}  // namespace Zy::Host
