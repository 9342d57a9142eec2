// SPDX-License-Identifier: Apache-2.0
// Pixels between a file's layout and a plane's, converted on the way: rows
// read from a file become float RGBA in scene linear, and a frame goes to an
// encoder a band of rows at a time in the file's colour space.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Host/ColourSpaces.h"
#include "Zy/Image/ImagePlane.h"

namespace Zy::Host {

// How samples read from a file lie: rows of `width` pixels of `channels`
// samples each, the buffer's first row the picture's row `bottom` (rows
// count upwards).
struct FileRows {
  int width = 0;
  int channels = 0;
  int alpha = -1;  // the alpha channel's index, or -1 for none
  int bottom = 0;
};

// The values of every 8- or 16-bit code: `keys` as OpenImageIO makes floats
// of them, and red, green and blue converted as pixels of those values would
// be. Only for conversions that treat each channel alone.
class CodeTable {
 public:
  CodeTable(std::vector<float> keys, const ColourConversion& conversion);
  const std::vector<float>& keys() const { return keys_; }
  const std::vector<float>& channel(int c) const { return rgb_[static_cast<size_t>(c)]; }

 private:
  std::vector<float> keys_;
  std::array<std::vector<float>, 3> rgb_;
};

// Fills the rows of `plane`'s box (RGBA) from `samples`: grey becomes red =
// green = blue, a file without alpha is opaque, and red, green and blue are
// converted to scene linear.
void copy_rows(const float* samples, const FileRows& rows, const ColourConversion& conversion,
               ImagePlane& plane);
template <typename Code>
void copy_rows(const Code* samples, const FileRows& rows, const CodeTable& table,
               ImagePlane& plane);

// A band of rows of a frame as an encoder takes them: interleaved floats,
// the file's channels, top row first, in the file's colour space.
class FrameBand {
 public:
  // The frame 0 <= X < width, 0 <= Y < height of `plane`, zero outside its
  // box; `channels` of red, green, blue and alpha, in that order.
  FrameBand(const ImagePlane& plane, int width, int height, int channels);
  // Rows per band: about kBandBytes of them, in whole blocks of the
  // encoders' row groups.
  int rows() const { return rows_; }
  // Makes the band the file's rows first <= r < end (counted from the top)
  // and converts them from scene linear.
  void fill(int first, int end, const ColourConversion& conversion);
  const float* data() const { return band_.data(); }

  static constexpr size_t kBandBytes = size_t{32} << 20;

 private:
  const ImagePlane& plane_;
  int width_, height_, channels_;
  int rows_;
  std::vector<float> band_;
};

}  // namespace Zy::Host
