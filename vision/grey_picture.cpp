// SPDX-License-Identifier: Apache-2.0
// Float planes to 8-bit grey pictures, and how OpenCV runs its loops under
// ThreadSanitizer.
#include "vision/grey_picture.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace Zarn::Morvane {

using Zy::Image::Channel;

#if defined(__SANITIZE_THREAD__)
namespace {
// OpenCV hands its loops to TBB, which is not built with ThreadSanitizer: the
// sanitizer cannot see how TBB hands work over and reports TBB's own task
// records, and the buffers OpenCV's workers fill, as races. Under it OpenCV
// runs its loops on the calling thread, so what it checks is the callers'
// own threads (and every OpenCV call they make). Set before any test or
// program code runs; everything that calls OpenCV here makes its pictures
// with this file, so the rule is linked wherever OpenCV is.
[[maybe_unused]] const bool kOpenCvOnCallingThreads = (cv::setNumThreads(0), true);
}  // namespace
#endif

namespace {

constexpr int kBand = 64;               // rows converted by one task
constexpr int kSerialPixels = 1 << 16;  // below this, threads cost more than they save

// The linear light whose sRGB encoding is `code`.
double srgb_decode(double code) {
  return code <= 0.04045 ? code / 12.92 : std::pow((code + 0.055) / 1.055, 2.4);
}

// The 8-bit code of sRGB-encoded linear light: code k is reached where the
// encoding, scaled to 0..255, rounds to k, so the count of these thresholds
// at or below a value is its code, exactly as rounding the encoding would
// give it, without a power per pixel.
struct SrgbCodes {
  std::array<float, 255> threshold{};
  SrgbCodes() {
    for (int k = 1; k <= 255; ++k)
      threshold[static_cast<size_t>(k - 1)] = static_cast<float>(srgb_decode((k - 0.5) / 255.0));
  }
  uint8_t operator()(float v) const {
    return static_cast<uint8_t>(std::upper_bound(threshold.begin(), threshold.end(), v) -
                                threshold.begin());
  }
};

}  // namespace

cv::Mat grey_picture(const Zy::Image::ImagePlane& plane, const Zy::Image::Box& box,
                     const GreyOptions& options) {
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
  if (used == 0 || box.empty()) return {};
  for (int c = 0; c < used; ++c) weight[static_cast<size_t>(c)] /= static_cast<float>(total);

  cv::Mat grey(box.h(), box.w(), CV_8UC1, cv::Scalar(0));
  const Zy::Image::Box& held = plane.box();
  const int x0 = std::max(box.x(), held.x()), x1 = std::min(box.r(), held.r());
  const int y0 = std::max(box.y(), held.y()), y1 = std::min(box.t(), held.t());
  if (x0 >= x1 || y0 >= y1) return grey;
  static const SrgbCodes srgb;
  const bool encode = options.transfer == GreyTransfer::Srgb;
  const int channels = plane.channel_count();
  const auto rows = [&](const cv::Range& bands) {
    for (int y = std::max(y0, y0 + bands.start * kBand); y < std::min(y1, y0 + bands.end * kBand);
         ++y) {
      const int row = options.rows == GreyRows::Upwards ? y - box.y() : box.t() - 1 - y;
      uint8_t* out = grey.ptr<uint8_t>(row) + (x0 - box.x());
      const float* in = plane.pixel(x0, y);
      for (int x = x0; x < x1; ++x, in += channels) {
        float v = 0;
        for (int k = 0; k < used; ++k)
          v += weight[static_cast<size_t>(k)] * in[index[static_cast<size_t>(k)]];
        // NaN fails both comparisons and becomes black.
        v = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
        *out++ = encode ? srgb(v) : static_cast<uint8_t>(v * 255.0f + 0.5f);
      }
    }
  };
  const int bands = (y1 - y0 + kBand - 1) / kBand;
  if (static_cast<int64_t>(x1 - x0) * (y1 - y0) < kSerialPixels)
    rows(cv::Range(0, bands));
  else
    cv::parallel_for_(cv::Range(0, bands), rows);
  return grey;
}

}  // namespace Zarn::Morvane
