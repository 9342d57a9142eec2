// SPDX-License-Identifier: Apache-2.0
// The host's float planes as 8-bit grey pictures, as OpenCV's optical flow
// and feature detectors take them.
#pragma once

#include <opencv2/core.hpp>

#include "Zy/Image/Box.h"
#include "Zy/Image/ImagePlane.h"

namespace Zarn::Morvane {

// Which pixel row becomes the picture's first.
enum class GreyRows {
  Upwards,   // row r is pixel row box.y() + r: the plane's own order
  Downwards  // row r is pixel row box.t() - 1 - r: top first, as files hold it
};

// How grey values are encoded before they become 8-bit codes.
enum class GreyTransfer {
  AsGiven,  // the values are codes already (a file's own values): none
  Srgb      // linear light, encoded with the sRGB transfer function
};

struct GreyOptions {
  GreyRows rows = GreyRows::Upwards;
  GreyTransfer transfer = GreyTransfer::AsGiven;
};

// The luminance (Rec. 709 weights over those of red, green and blue the
// plane has) of every pixel of `box`, encoded as `options` say, clipped to
// 0..1 and rounded to 8 bits. Pixels outside the plane's box, and NaN, are
// black. A plane with none of the three channels gives an empty picture,
// which callers refuse in their own words.
cv::Mat grey_picture(const Zy::Image::ImagePlane& plane, const Zy::Image::Box& box,
                     const GreyOptions& options);

}  // namespace Zarn::Morvane
