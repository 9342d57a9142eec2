// SPDX-License-Identifier: Apache-2.0
// The host's float images as the 8-bit grey pictures that feature
// detectors take: top row first, as OpenCV counts rows.
#pragma once

#include <opencv2/core.hpp>

#include "suggest/suggest.h"

namespace Zarn::Morvane {

// The grey picture of the image's frame (see vision/grey_picture.h), top
// row first, of the values as the image's file holds them. Throws
// Zy::Image::Error for an empty frame.
cv::Mat grey_image(const SuggestImage& image);

// From OpenCV's pixel coordinates (pixel centres on whole numbers, rows
// down) to the curves' (centres at .5, rows up) in a frame `height` high,
// and back.
inline double curve_x(double column) {
  return column + 0.5;
}
inline double curve_y(double row, int height) {
  return height - (row + 0.5);
}
inline double picture_column(double x) {
  return x - 0.5;
}
inline double picture_row(double y, int height) {
  return height - y - 0.5;
}

}  // namespace Zarn::Morvane
