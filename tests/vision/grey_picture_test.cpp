// SPDX-License-Identifier: Apache-2.0
// Grey pictures from float planes: which pixel lands where in either row
// order, what lies outside the plane, the channels a plane lacks, values
// outside 0..1, and the 8-bit codes with and without the sRGB encoding,
// against the encoding computed directly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "vision/grey_picture.h"

namespace Zarn::Morvane {
namespace {

using Zy::Image::Box;
using Zy::Image::ChannelSet;
using Zy::Image::ImagePlane;

// A plane whose red, green and blue all hold value(x, y).
template <class Value>
ImagePlane grey_plane(const Box& box, const Value& value) {
  ChannelSet rgb;
  rgb.insert(Zy::Image::Chan_Red);
  rgb.insert(Zy::Image::Chan_Green);
  rgb.insert(Zy::Image::Chan_Blue);
  ImagePlane plane(box, rgb);
  for (int y = box.y(); y < box.t(); ++y)
    for (int x = box.x(); x < box.r(); ++x) {
      float* p = plane.writable_pixel(x, y);
      p[0] = p[1] = p[2] = static_cast<float>(value(x, y));
    }
  return plane;
}

// The code of each pixel, (x, y) in pixels, read as a 3-digit position: the
// plane's values identify where they came from.
int position_code(int x, int y) {
  return 10 * (y + 2) + x + 3;
}

TEST(GreyPicture, EachRowOrderPutsEveryPixelWhereItSays) {
  // A plane from (-3, -2) to (4, 5), read over a box that reaches beyond it
  // on two sides: what lies outside the plane is black.
  const ImagePlane plane =
      grey_plane(Box(-3, -2, 4, 5), [](int x, int y) { return position_code(x, y) / 255.0; });
  const Box box(-1, -2, 6, 7);
  struct Case {
    GreyRows rows;
    int (*pixel_row)(int row, const Box& box);
  };
  const Case cases[] = {
      {GreyRows::Upwards, [](int row, const Box& b) { return b.y() + row; }},
      {GreyRows::Downwards, [](int row, const Box& b) { return b.t() - 1 - row; }},
  };
  for (const Case& c : cases) {
    const cv::Mat grey = grey_picture(plane, box, {c.rows, GreyTransfer::AsGiven});
    ASSERT_EQ(grey.type(), CV_8UC1);
    ASSERT_EQ(grey.rows, box.h());
    ASSERT_EQ(grey.cols, box.w());
    for (int row = 0; row < grey.rows; ++row)
      for (int column = 0; column < grey.cols; ++column) {
        const int x = box.x() + column, y = c.pixel_row(row, box);
        const int expected = plane.box().contains(x, y) ? position_code(x, y) : 0;
        EXPECT_EQ(grey.at<uint8_t>(row, column), expected)
            << "pixel " << x << ", " << y << " at row " << row << ", column " << column;
      }
  }
}

TEST(GreyPicture, WeighsTheChannelsThePlaneHas) {
  struct Case {
    const char* name;
    std::vector<std::pair<Zy::Image::Channel, float>> values;
    int expected;  // the code, or -1 for an empty picture
  };
  const Case cases[] = {
      {"red, green and blue",
       {{Zy::Image::Chan_Red, 1.0f}, {Zy::Image::Chan_Green, 0.5f}, {Zy::Image::Chan_Blue, 0.0f}},
       static_cast<int>(std::lround(255 * (0.2126 + 0.7152 * 0.5)))},
      {"with alpha, which counts for nothing",
       {{Zy::Image::Chan_Red, 0.2f},
        {Zy::Image::Chan_Green, 0.2f},
        {Zy::Image::Chan_Blue, 0.2f},
        {Zy::Image::Chan_Alpha, 0.9f}},
       51},
      {"red only", {{Zy::Image::Chan_Red, 0.4f}}, 102},
      {"green and blue, weighed among themselves",
       {{Zy::Image::Chan_Green, 1.0f}, {Zy::Image::Chan_Blue, 0.0f}},
       static_cast<int>(std::lround(255 * 0.7152 / (0.7152 + 0.0722)))},
      {"alpha only", {{Zy::Image::Chan_Alpha, 1.0f}}, -1},
  };
  for (const Case& c : cases) {
    ChannelSet channels;
    for (const auto& [channel, value] : c.values) channels.insert(channel);
    ImagePlane plane(Box(0, 0, 2, 2), channels);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x)
        for (const auto& [channel, value] : c.values)
          plane.writable_pixel(x, y)[plane.index(channel)] = value;
    const cv::Mat grey = grey_picture(plane, plane.box(), {});
    if (c.expected < 0) {
      EXPECT_TRUE(grey.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(grey.size(), cv::Size(2, 2)) << c.name;
    EXPECT_EQ(cv::countNonZero(grey != c.expected), 0) << c.name << ": " << grey;
  }
}

// The code that rounding each value's encoding gives, computed directly.
int direct_code(double v, GreyTransfer transfer) {
  if (!(v > 0)) return 0;
  v = std::min(v, 1.0);
  if (transfer == GreyTransfer::Srgb)
    v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  return static_cast<int>(std::floor(v * 255 + 0.5));
}

TEST(GreyPicture, CodesAreTheRoundedEncodingOfEveryValue) {
  // Values across the whole range, densest where the sRGB encoding is
  // steepest, and the ones outside it: each pixel's value is its own.
  std::vector<double> values;
  for (int i = 0; i <= 4000; ++i) values.push_back(std::pow(i / 4000.0, 3));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {-1.0, -0.0, 1.0, 1.5, inf, -inf, nan, 0.0031308, 0.04045 / 12.92})
    values.push_back(v);
  const int width = 100;
  const int height = static_cast<int>(values.size() + width - 1) / width;
  const auto value = [&](int x, int y) {
    const size_t i = static_cast<size_t>(y * width + x);
    return i < values.size() ? values[i] : 0.0;
  };
  const ImagePlane plane = grey_plane(Box(0, 0, width, height), value);
  for (GreyTransfer transfer : {GreyTransfer::AsGiven, GreyTransfer::Srgb}) {
    const cv::Mat grey = grey_picture(plane, plane.box(), {GreyRows::Upwards, transfer});
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Luminance sums three float products, so a value a hair from a
        // rounding threshold may land on either side; only such values may
        // differ, and by one code.
        const double v = value(x, y);
        const int got = grey.at<uint8_t>(y, x);
        const int want = direct_code(v, transfer);
        const bool near =
            direct_code(v * (1 + 1e-6), transfer) != direct_code(v * (1 - 1e-6), transfer);
        if (got != want && !(near && std::abs(got - want) == 1)) {
          ++wrong;
          ADD_FAILURE() << "value " << v << " became " << got << ", not " << want;
        }
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(GreyPicture, LargePicturesConvertedSideBySideMatchOneRowAtATime) {
  // 1920 x 1080: converted in bands on several threads; each row must be
  // the row that a picture of that row alone gives.
  const Box box(0, 0, 1920, 1080);
  const ImagePlane plane =
      grey_plane(box, [](int x, int y) { return ((x * 7 + y * 13) % 1001) / 1000.0; });
  for (GreyTransfer transfer : {GreyTransfer::AsGiven, GreyTransfer::Srgb}) {
    const cv::Mat grey = grey_picture(plane, box, {GreyRows::Downwards, transfer});
    for (int y = 0; y < box.h(); y += 37) {
      const cv::Mat row =
          grey_picture(plane, Box(0, y, box.w(), y + 1), {GreyRows::Upwards, transfer});
      EXPECT_EQ(cv::countNonZero(grey.row(box.h() - 1 - y) != row), 0) << "row " << y;
    }
  }
}

}  // namespace
}  // namespace Zarn::Morvane
