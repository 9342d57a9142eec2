// SPDX-License-Identifier: Apache-2.0
// Iop::sample: the filter's properties and the cache that samples read.
#include <gtest/gtest.h>

#include <cmath>

#include "Zy/Host/PlaneSource.h"
#include "Zy/Image/Pixel.h"
#include "Zy/Image/Row.h"
#include "position_source.h"

namespace {

using namespace Zy::Host;
using morvane_test::PositionSource;

const Vector2 kDu(1, 0), kDv(0, 1);

class Sampling : public ::testing::Test {
 protected:
  Sampling() : source(Box(0, 0, 40, 30)) { source.validate(true); }
  Pixel sample(float x, float y, Vector2 du = kDu, Vector2 dv = kDv) {
    Pixel p(Mask_RGBA);
    p.interest_ratchet = &ratchet;
    source.sample(Vector2(x, y), du, dv, p);
    return p;
  }
  PositionSource source;
  InterestRatchet ratchet;
};

TEST_F(Sampling, UnitFootprintAtAPixelCentreReturnsThatPixelExactly) {
  source.special_x = 7, source.special_y = 5;  // NaN and inf must stay in their pixel
  Row row(0, 40);
  for (int y = 0; y < 30; ++y) {
    source.get(y, 0, 40, Mask_RGBA, row);
    for (int x = 0; x < 40; ++x) {
      const Pixel p = sample(x + 0.5f, y + 0.5f);
      for (Channel z : Mask_RGBA) {
        if (std::isnan(row[z][x])) {
          EXPECT_TRUE(std::isnan(p[z]));
          continue;
        }
        ASSERT_EQ(p[z], row[z][x]) << "pixel " << x << "," << y << " channel " << z;
      }
    }
  }
}

TEST_F(Sampling, InterpolatesLinearlyAtUnitAndMagnifyingFootprints) {
  for (const Vector2& scale : {Vector2(1, 1), Vector2(0.25f, 0.5f)}) {
    const Pixel p = sample(10.75f, 20.25f, Vector2(scale.x, 0), Vector2(0, scale.y));
    EXPECT_FLOAT_EQ(p[Chan_Red], 10.75f);
    EXPECT_FLOAT_EQ(p[Chan_Green], 20.25f);
  }
  // Rotated by 90 degrees: still a unit footprint.
  EXPECT_FLOAT_EQ(sample(3.5f, 4.5f, Vector2(0, 1), Vector2(-1, 0))[Chan_Blue],
                  PositionSource::blue(3, 4));
}

TEST_F(Sampling, WideFootprintsAverageWhatTheyCoverWithoutSeams) {
  // Symmetric weights return the centre of a linear ramp at any width.
  const Pixel wide = sample(20.3f, 15.1f, Vector2(6, 0), Vector2(0, 3));
  EXPECT_FLOAT_EQ(wide[Chan_Red], 20.3f);
  EXPECT_FLOAT_EQ(wide[Chan_Green], 15.1f);
  // A NaN one row down is inside a footprint three rows high; two rows down
  // it is beside it.
  source.special_x = 20, source.special_y = 16;
  source.forget_request();  // drop the pixels cached before the NaN was there
  EXPECT_TRUE(std::isnan(sample(20.5f, 15.5f, kDu, Vector2(0, 3))[Chan_Red]));
  EXPECT_FALSE(std::isnan(sample(20.5f, 14.5f, kDu, Vector2(0, 3))[Chan_Red]));
}

TEST_F(Sampling, OutsideTheDataEveryChannelIsZero) {
  struct Case {
    float x, y;
    const char* what;
  };
  for (const Case& c :
       {Case{-5.5f, 10.5f, "left"}, Case{40.5f, 10.5f, "right"}, Case{10.5f, 1e30f, "far above"},
        Case{NAN, 3.5f, "NaN centre"}, Case{INFINITY, 3.5f, "infinite centre"}}) {
    SCOPED_TRACE(c.what);
    const Pixel p = sample(c.x, c.y);
    for (Channel z : Mask_RGBA) EXPECT_EQ(p[z], 0.0f);
  }
  // Half a pixel over the left edge: half of pixel 0, half of zero.
  EXPECT_FLOAT_EQ(sample(0.0f, 10.5f)[Chan_Alpha], 0.5f);
  // A channel the input lacks is zero, even inside.
  Pixel depth(ChannelSet(static_cast<Channel>(6)));
  source.sample(Vector2(5.5f, 5.5f), kDu, kDv, depth);
  EXPECT_EQ(depth[static_cast<Channel>(6)], 0.0f);
}

TEST_F(Sampling, NonFiniteDerivativesStayBounded) {
  const Pixel nan = sample(10.5f, 10.5f, Vector2(NAN, 0), Vector2(0, NAN));
  EXPECT_EQ(nan[Chan_Blue], PositionSource::blue(10, 10)) << "a NaN footprint is a unit one";
  const Pixel inf = sample(20.0f, 15.0f, Vector2(INFINITY, 0), kDv);
  EXPECT_FLOAT_EQ(inf[Chan_Red], 20.0f) << "an infinite footprint is the widest, centred";
  EXPECT_EQ(ratchet.area().w(), 32);
}

TEST(SamplingSqueeze, AFourTimesSqueezeAveragesACheckerboardToGrey) {
  // Squares of one pixel: a unit footprint sees 0.1 or 0.9, a 4 x 4 one grey
  // wherever it lies.
  class Checker : public PositionSource {
   public:
    Checker() : PositionSource(Box(0, 0, 64, 64)) {}
    void fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) override {
      for (Channel z : channels)
        for (int X = x; X < r; ++X) row.writable(z)[X] = (X + y) % 2 ? 0.1f : 0.9f;
    }
  } checker;
  checker.validate(true);
  Pixel p(Chan_Red);
  for (const Vector2& at : {Vector2(20.5f, 20.5f), Vector2(31.3f, 12.8f), Vector2(40.0f, 9.0f)}) {
    checker.sample(at, Vector2(4, 0), Vector2(0, 4), p);
    EXPECT_NEAR(p[Chan_Red], 0.5f, 1e-6f) << at.x << "," << at.y;
    checker.sample(at, Vector2(4, 0.5f), Vector2(-0.5f, 4), p);  // slightly rotated
    EXPECT_NEAR(p[Chan_Red], 0.5f, 0.03f) << at.x << "," << at.y;
  }
  checker.sample(Vector2(20.5f, 20.5f), kDu, kDv, p);
  EXPECT_EQ(p[Chan_Red], 0.9f);
  // Just wider than one pixel: almost the pixel, not a jump to a blur.
  checker.sample(Vector2(20.5f, 20.5f), Vector2(1.001f, 0), kDv, p);
  EXPECT_NEAR(p[Chan_Red], 0.9f, 0.001f);
  EXPECT_NE(p[Chan_Red], 0.9f);
}

TEST_F(Sampling, TheRatchetCollectsThePixelsRead) {
  sample(10.5f, 5.5f);
  EXPECT_EQ(ratchet.area(), Box(10, 5, 11, 6));
  sample(10.5f, 5.5f, Vector2(4, 0), Vector2(0, 4));
  EXPECT_EQ(ratchet.area(), Box(8, 3, 13, 8));
  sample(-50.0f, 5.5f);  // reads nothing
  EXPECT_EQ(ratchet.area(), Box(8, 3, 13, 8));
  EXPECT_EQ(ratchet.samples(), 3);
}

TEST_F(Sampling, ComputesTheRequestedAreaOnceAndForgetsItWithTheRequest) {
  source.request(5, 5, 15, 12, Mask_RGB, 1);
  for (int i = 0; i < 200; ++i) sample(5.5f + static_cast<float>(i % 10), 6.5f);
  EXPECT_EQ(source.rows_filled.load(), 7) << "one fill per requested row, not per sample";
  EXPECT_EQ(sample(20.5f, 6.5f)[Chan_Red], 0.0f) << "outside the requested area";
  EXPECT_EQ(sample(6.5f, 6.5f)[Chan_Alpha], 0.0f) << "a channel that was not requested";

  source.offset = 100.0f;
  EXPECT_EQ(sample(6.5f, 6.5f)[Chan_Red], 6.5f) << "still the cached pixels";
  source.forget_request();
  EXPECT_EQ(sample(6.5f, 6.5f)[Chan_Red], 106.5f) << "no request: the whole box, recomputed";
  EXPECT_EQ(sample(30.5f, 25.5f)[Chan_Alpha], 1.0f);
  EXPECT_EQ(source.rows_filled.load(), 7 + 30);
}

TEST(SamplingMemory, APlaneSourceIsSampledWhereItsPixelsAre) {
  class Counting : public PlaneSource {
   public:
    Counting() : PlaneSource(nullptr) {}
    void fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) override {
      ++rows;
      PlaneSource::fill_row(y, x, r, channels, row);
    }
    int rows = 0;
  } source;
  ImagePlane plane(Box(2, 3, 6, 5), Mask_RGB);
  plane.writable_pixel(4, 4)[1] = 0.75f;
  source.set_image(std::move(plane), Format(8, 8));
  source.validate(true);
  source.request(Mask_RGB, 1);
  Pixel p(Mask_RGB);
  source.sample(Vector2(4.5f, 4.5f), kDu, kDv, p);
  EXPECT_EQ(p[Chan_Green], 0.75f);
  EXPECT_EQ(source.rows, 0);
  EXPECT_EQ(source.info().box, Box(2, 3, 6, 5));
}

}  // namespace
