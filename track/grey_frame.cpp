// SPDX-License-Identifier: Apache-2.0
// A frame's picture as 8-bit grey with its pyramid.
#include "grey_frame.h"

#include <opencv2/video/tracking.hpp>

#include "vision/grey_picture.h"

namespace Zarn::Morvane {

bool GreyFrame::constant() const {
  double low = 0, high = 0;
  cv::minMaxLoc(image, &low, &high);
  return low == high;
}

GreyFrame make_grey_frame(const Zy::Image::ImagePlane& plane, int frame,
                          const TrackSettings& settings, const std::string& what) {
  const Zy::Image::Box& box = plane.box();
  if (box.empty())
    throw TrackError("The picture of " + what + " at frame " + std::to_string(frame) +
                     " has no pixels.");
  GreyFrame grey;
  grey.frame = frame;
  grey.box = box;
  // The graph hands linear light over; the flow is found on sRGB codes.
  grey.image = grey_picture(plane, box, {GreyRows::Upwards, GreyTransfer::Srgb});
  if (grey.image.empty())
    throw TrackError("The picture of " + what + " at frame " + std::to_string(frame) +
                     " has no red, green or blue channel to follow the curves on.");
  cv::buildOpticalFlowPyramid(grey.image, grey.pyramid, cv::Size(settings.window, settings.window),
                              settings.pyramid_levels);
  return grey;
}

}  // namespace Zarn::Morvane
