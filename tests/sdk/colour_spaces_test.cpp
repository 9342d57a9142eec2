// SPDX-License-Identifier: Apache-2.0
// Colour spaces: the built-in configuration's names and defaults, and its
// conversions against the formulas they stand for, NaN and infinities
// included.
#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <thread>

#include "Zy/Host/ColourSpaces.h"

namespace {

using namespace Zy::Host;
using ::testing::ElementsAre;

// A power with a linear part near 0, continuous in value and slope at the
// break (which is how the sRGB and Rec.709 standards derive theirs, up to
// their rounding), the linear part continued below 0.
double piecewise_to_linear(double v, double gamma, double offset) {
  const auto power = [&](double x) { return std::pow((x + offset) / (1 + offset), gamma); };
  const double knee = offset / (gamma - 1);
  return v < knee ? v * power(knee) / knee : power(v);
}
double srgb_to_linear(double v) {
  return piecewise_to_linear(v, 2.4, 0.055);
}
double rec709_to_linear(double v) {
  return piecewise_to_linear(v, 1 / 0.45, 0.099);
}
// The standard's own sRGB formula, with its rounded break and slope.
double iec_srgb_to_linear(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double gamma22_to_linear(double v) {
  return std::copysign(std::pow(std::fabs(v), 2.2), v);
}

class ColourSpacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* own = std::getenv("OCIO");
    if (own && *own) GTEST_SKIP() << "$OCIO names a configuration of its own";
  }
};

TEST_F(ColourSpacesTest, TheBuiltInConfigurationAndItsDefaults) {
  EXPECT_EQ(colour_configuration(), "the built-in colour configuration");
  EXPECT_THAT(colour_space_names(), ElementsAre("raw", "sRGB", "linear", "Rec.709", "Gamma 2.2"));
  EXPECT_EQ(resolve_colour_space("default", false), "sRGB");
  EXPECT_EQ(resolve_colour_space("default", true), "linear");
  EXPECT_EQ(resolve_colour_space("Gamma 2.2", false), "Gamma 2.2");
  EXPECT_EQ(resolve_colour_space("scene_linear", false), "linear") << "a role names its space";
  EXPECT_EQ(resolve_colour_space("raw", true), "raw");
  for (const char* wrong : {"srgb ", "sRGB2", ""}) {
    try {
      resolve_colour_space(wrong, false);
      ADD_FAILURE() << "no error for '" << wrong << "'";
    } catch (const ColourSpaceError& e) {
      EXPECT_EQ(std::string(e.what()),
                "the colorspace knob's value '" + std::string(wrong) +
                    "' is not known: the built-in colour configuration has raw, sRGB, linear, "
                    "Rec.709 and Gamma 2.2, and default picks one by the file's samples.");
    }
  }
}

TEST_F(ColourSpacesTest, ConversionsFollowTheirFormulasBothWays) {
  // The CPU processor's power function is a fast approximation: 1e-5 of the
  // value, well within the 2e-3 of an 8-bit step and the 1.5e-5 of a 16-bit one.
  constexpr double kTolerance = 1.2e-5;
  struct Space {
    const char* name;
    std::function<double(double)> to_linear;
  };
  for (const Space& space : {Space{"sRGB", srgb_to_linear}, Space{"Rec.709", rec709_to_linear},
                             Space{"Gamma 2.2", gamma22_to_linear}}) {
    SCOPED_TRACE(space.name);
    const ColourConversion in = ColourConversion::to_linear(space.name);
    const ColourConversion out = ColourConversion::from_linear(space.name);
    ASSERT_TRUE(in.converts() && out.converts());
    EXPECT_TRUE(in.per_channel());
    std::vector<float> pixels;
    for (double v = -1; v <= 1.5; v += 1.0 / 512) pixels.push_back(static_cast<float>(v));
    const size_t count = pixels.size() / 3;
    pixels.resize(count * 3);
    std::vector<float> linear = pixels;
    in.apply(linear.data(), count, 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
      const double want = space.to_linear(pixels[i]);
      EXPECT_NEAR(linear[i], want, kTolerance * std::max(1.0, std::fabs(want))) << pixels[i];
    }
    out.apply(linear.data(), count, 3);
    for (size_t i = 0; i < pixels.size(); ++i)
      EXPECT_NEAR(linear[i], pixels[i], kTolerance * std::max(1.0f, std::fabs(pixels[i])));
  }
  // sRGB keeps to the standard's formula within a 16-bit step's tenth.
  for (int code = 0; code <= 255; ++code) {
    float pixel[3] = {code / 255.0f, code / 255.0f, code / 255.0f};
    ColourConversion::to_linear("sRGB").apply(pixel, 1, 3);
    EXPECT_NEAR(pixel[0], iec_srgb_to_linear(code / 255.0), 1.5e-6) << code;
  }
  EXPECT_FALSE(ColourConversion::to_linear("raw").converts());
  EXPECT_FALSE(ColourConversion::from_linear("linear").converts());
  // The display's sRGB view is the sRGB transfer function.
  float a[3] = {0.5f, 0.0031308f, 1.0f}, b[3] = {0.5f, 0.0031308f, 1.0f};
  ColourConversion::to_display().apply(a, 1, 3);
  ColourConversion::from_linear("sRGB").apply(b, 1, 3);
  EXPECT_THAT(a, ::testing::ElementsAreArray(b));
  EXPECT_NEAR(a[0], 0.735357, 1e-5);
}

TEST_F(ColourSpacesTest, NotANumberAndInfinitiesStayWhatTheyAre) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const char* space : {"sRGB", "Rec.709", "Gamma 2.2"}) {
    SCOPED_TRACE(space);
    // Alpha, the fourth value of each pixel, is never touched.
    float pixels[8] = {nan, inf, -inf, nan, 0.5f, 0.5f, 0.5f, inf};
    ColourConversion::to_linear(space).apply(pixels, 2, 4);
    EXPECT_TRUE(std::isnan(pixels[0]));
    EXPECT_EQ(pixels[1], inf);
    EXPECT_TRUE(std::isnan(pixels[3]));
    EXPECT_EQ(pixels[7], inf);
    EXPECT_GT(pixels[4], 0.0f);
    EXPECT_LT(pixels[4], 0.5f);
  }
}

TEST_F(ColourSpacesTest, OneConversionAppliedFromManyThreadsAtOnce) {
  const ColourConversion conversion = ColourConversion::from_linear("sRGB");
  std::vector<float> want(3 * 4096);
  for (size_t i = 0; i < want.size(); ++i) want[i] = static_cast<float>(i) / want.size();
  std::vector<std::vector<float>> results(8, want);
  conversion.apply(want.data(), 4096, 3);
  std::vector<std::thread> threads;
  for (auto& pixels : results)
    threads.emplace_back([&] { conversion.apply(pixels.data(), 4096, 3); });
  for (std::thread& t : threads) t.join();
  for (const auto& pixels : results) EXPECT_EQ(pixels, want);
}

}  // namespace
