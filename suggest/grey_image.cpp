// SPDX-License-Identifier: Apache-2.0
// An image's frame as the grey picture that the feature detectors take.
#include "suggest/grey_image.h"

#include "vision/grey_picture.h"

namespace Zarn::Morvane {

cv::Mat grey_image(const SuggestImage& image) {
  if (image.width <= 0 || image.height <= 0)
    throw Zy::Image::Error("Cannot suggest curves for an image of " + std::to_string(image.width) +
                           " x " + std::to_string(image.height) + " pixels: it has no pixels.");
  // sRGB-coded, as the feature and face finders were made for.
  const cv::Mat grey = grey_picture(image.plane, Zy::Image::Box(0, 0, image.width, image.height),
                                    {GreyRows::Downwards, GreyTransfer::Srgb});
  // Without red, green or blue there is nothing to find: a black picture
  // gives no features, which the suggestion then says.
  return grey.empty() ? cv::Mat(image.height, image.width, CV_8U, cv::Scalar(0)) : grey;
}

}  // namespace Zarn::Morvane
