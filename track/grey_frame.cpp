// SPDX-License-Identifier: Apache-2.0
// A frame's picture as 8-bit grey with its pyramid.
#include "grey_frame.h"

#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include "parallel_tasks.h"

namespace Zarn::Morvane {

using Zy::Image::Channel;

#if defined(__SANITIZE_THREAD__)
namespace {
// OpenCV hands its loops to TBB, which is not built with ThreadSanitizer: the
// sanitizer cannot see how TBB hands work over and reports TBB's own task
// records as races. Under it OpenCV runs its loops on the calling thread, so
// what it checks is the tracker's own threads (and every OpenCV call they
// make), set up before any test or program code runs.
[[maybe_unused]] const bool kOpenCvOnCallingThreads = (cv::setNumThreads(0), true);
}  // namespace
#endif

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
  constexpr std::array<std::pair<Channel, double>, 3> kLuma{{{Zy::Image::Chan_Red, 0.2126},
                                                             {Zy::Image::Chan_Green, 0.7152},
                                                             {Zy::Image::Chan_Blue, 0.0722}}};
  std::array<int, 3> index{};
  std::array<float, 3> weight{};
  double total = 0;
  int used = 0;
  for (const auto& [channel, w] : kLuma) {
    const int at = plane.index(channel);
    if (at < 0) continue;
    index[static_cast<size_t>(used)] = at;
    weight[static_cast<size_t>(used)] = static_cast<float>(w);
    total += w;
    ++used;
  }
  if (used == 0)
    throw TrackError("The picture of " + what + " at frame " + std::to_string(frame) +
                     " has no red, green or blue channel to follow the curves on.");
  for (int c = 0; c < used; ++c) weight[static_cast<size_t>(c)] /= static_cast<float>(total);

  GreyFrame grey;
  grey.frame = frame;
  grey.box = box;
  grey.image.create(box.h(), box.w(), CV_8UC1);
  const int channels = plane.channel_count();
  constexpr int kBand = 64;  // rows converted by one task
  run_parallel((box.h() + kBand - 1) / kBand, [&](int band) {
    for (int r = band * kBand; r < std::min(box.h(), (band + 1) * kBand); ++r) {
      const float* in = plane.pixel(box.x(), box.y() + r);
      uint8_t* out = grey.image.ptr<uint8_t>(r);
      for (int c = 0; c < box.w(); ++c, in += channels) {
        float v = 0;
        for (int k = 0; k < used; ++k)
          v += weight[static_cast<size_t>(k)] * in[index[static_cast<size_t>(k)]];
        // NaN fails both comparisons and becomes black.
        v = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
        out[c] = static_cast<uint8_t>(v * 255.0f + 0.5f);
      }
    }
  });
  cv::buildOpticalFlowPyramid(grey.image, grey.pyramid, cv::Size(settings.window, settings.window),
                              settings.pyramid_levels);
  return grey;
}

}  // namespace Zarn::Morvane
