// SPDX-License-Identifier: Apache-2.0
// Float planes to 8-bit grey pictures.
#include "suggest/grey_image.h"

#include <algorithm>

namespace Zarn::Morvane {

using Zy::Image::Chan_Blue;
using Zy::Image::Chan_Green;
using Zy::Image::Chan_Red;

cv::Mat grey_image(const SuggestImage& image) {
  if (image.width <= 0 || image.height <= 0)
    throw Zy::Image::Error("Cannot suggest curves for an image of " + std::to_string(image.width) +
                           " x " + std::to_string(image.height) + " pixels: it has no pixels.");
  const Zy::Image::ImagePlane& plane = image.plane;
  const int red = plane.index(Chan_Red);
  const int green = plane.index(Chan_Green) >= 0 ? plane.index(Chan_Green) : red;
  const int blue = plane.index(Chan_Blue) >= 0 ? plane.index(Chan_Blue) : red;
  cv::Mat grey(image.height, image.width, CV_8U, cv::Scalar(0));
  if (red < 0) return grey;
  const Zy::Image::Box& box = plane.box();
  const int x0 = std::max(box.x(), 0), x1 = std::min(box.r(), image.width);
  const int y0 = std::max(box.y(), 0), y1 = std::min(box.t(), image.height);
  for (int y = y0; y < y1; ++y) {
    uint8_t* out = grey.ptr<uint8_t>(image.height - 1 - y);
    for (int x = x0; x < x1; ++x) {
      const float* p = plane.pixel(x, y);
      const float v = 0.2126f * p[red] + 0.7152f * p[green] + 0.0722f * p[blue];
      // NaN and negative values count as black.
      const float clamped = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
      out[x] = static_cast<uint8_t>(clamped * 255.0f + 0.5f);
    }
  }
  return grey;
}

}  // namespace Zarn::Morvane
