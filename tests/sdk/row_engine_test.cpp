// SPDX-License-Identifier: Apache-2.0
// The row engine: parallel rows into an image plane, progress, errors, the
// road for one output context, and samples taken from many threads at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <stdexcept>
#include <vector>

#include "Zy/Host/RowEngine.h"
#include "Zy/Image/Pixel.h"
#include "Zy/Image/Row.h"
#include "position_source.h"

namespace {

using namespace Zy::Host;
using morvane_test::PositionSource;

// Each output pixel samples input 0 at unit footprint, shifted by `shift`
// pixels to the right, so every row hits the shared sample cache.
class Shifter : public Iop {
 public:
  // The input must be set before a render, as the fixture does: sampling and requesting both go
  // straight to input 0.
  Shifter() : Iop(nullptr) { inputs(1); }
  const char* class_name() const override { return "Shifter"; }
  void fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) override {
    Pixel p(channels);
    for (int X = x; X < r; ++X) {
      // The half puts the sample on a pixel centre: with shift 3, output pixel 10 samples x 7.5,
      // the centre of input pixel 7. That is why the tests can compare values exactly.
      input(0)->sample(Vector2(X + 0.5f - shift, y + 0.5f), Vector2(1, 0), Vector2(0, 1), p);
      for (Channel z : channels) row.writable(z)[X] = p[z];
    }
    // Thrown after the row's pixels are written. The default of -1 matches no row in these tests,
    // whose boxes start at row 0 or above.
    if (y == throw_at_row) {
      // An empty std::function would throw std::bad_function_call when called, hence the test. A
      // fault that returns falls through to the plain error.
      if (fault) fault();
      throw std::runtime_error("Shifter: row " + std::to_string(y) + " failed.");
    }
  }
  int shift = 3;
  int throw_at_row = -1;
  std::function<void()> fault;  // what the row at throw_at_row throws, if set
  Vector2 seen_scale;

 protected:
  void _validate(bool for_real) override {
    Iop::_validate(for_real);
    // Records the context of the latest validation, so a test can tell whether render validated
    // again.
    seen_scale = outputContext().proxy_scale();
  }
  void _request_region(int, int, int, int, const ChannelSet& channels, int count) override {
    // The region is not passed on, because the samples lie outside it: output column 0 reads input
    // column -3.
    input(0)->request(channels, count);
  }
};

class RowEngine : public ::testing::Test {
 protected:
  // The source is declared before the shifter that points to it, so it is destroyed after it.
  RowEngine() : source(Box(0, 0, 96, 64)) { shifter.set_input(0, &source); }
  PositionSource source;
  Shifter shifter;
};

TEST_F(RowEngine, RendersEveryRowOnAnyNumberOfThreads) {
  for (int threads : {1, 4, 0}) {
    SCOPED_TRACE(threads);
    RenderOptions options;
    options.threads = threads;
    // Reset for each thread count, as each render has to compute the source afresh.
    source.rows_filled = 0;
    // Starts left of the image, so columns -2 to 2 sample outside the source and must come out as
    // zero.
    const ImagePlane plane =
        render(shifter, OutputContext(), Box(-2, 1, 90, 60), Mask_RGBA, options);
    ASSERT_EQ(plane.box(), Box(-2, 1, 90, 60));
    // All 64 source rows are computed although the box has 59, since the input is requested whole.
    EXPECT_EQ(source.rows_filled.load(), 64) << "the input is computed once, not per sample";
    for (int y = 1; y < 60; ++y)
      for (int x = -2; x < 90; ++x) {
        // Column 3 reads source column 0, the first one inside; at row 1 its blue is 1000.
        const int from = x - shifter.shift;
        const bool inside = from >= 0 && from < 96;
        ASSERT_EQ(plane.at(x, y, Chan_Blue), inside ? PositionSource::blue(from, y) : 0.0f)
            << x << "," << y;
        ASSERT_EQ(plane.at(x, y, Chan_Alpha), inside ? 1.0f : 0.0f) << x << "," << y;
      }
  }
}

TEST_F(RowEngine, ReportsProgressOneRowAtATime) {
  std::vector<int> done;
  RenderOptions options;
  options.threads = 4;
  options.progress = [&done](int rows, int total) {
    EXPECT_EQ(total, 20);
    done.push_back(rows);  // unguarded: calls never overlap
  };
  // The box has 20 rows, the total the callback expects.
  render(shifter, OutputContext(), Box(0, 0, 96, 20), Mask_RGB, options);
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[i] = i + 1;
  // Rows may finish in any order on four threads, yet the counts must run 1, 2, 3 up to 20 with
  // none lost or repeated.
  EXPECT_EQ(done, expected);
}

TEST_F(RowEngine, HandsOnTheErrorOfARow) {
  shifter.throw_at_row = 17;
  RenderOptions options;
  try {
    render(shifter, OutputContext(), Box(0, 0, 96, 64), Mask_RGB, options);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    // The error reaches the caller of render with its text unchanged, whichever thread computed
    // the row.
    EXPECT_STREQ(e.what(), "Shifter: row 17 failed.");
  }
}

// Allocation faults come from deep inside libraries, in their own words; the
// road tells them in one line naming what it was rendering.
TEST_F(RowEngine, AllocationFaultsAreToldInOneLineNamingTheOperator) {
  struct Case {
    std::function<void()> fault;
    const char* message;
  };
  // The vector asks for one element more than max_size, so the library throws std::length_error
  // before allocating. Its wording is replaced, while the sentence in the third case, of the same
  // type, is kept.
  const Case cases[] = {
      {[] { throw std::bad_alloc(); },
       "An operator of class Shifter ran out of memory at frame 3: the nodes it reads asked for "
       "more than this machine has."},
      {[] { std::vector<float>(std::vector<float>().max_size() + 1); },
       "An operator of class Shifter cannot render frame 3: a size larger than memory can hold "
       "was asked for."},
      {[] { throw std::length_error("The mesh is too fine; lower renderres."); },
       "An operator of class Shifter cannot render frame 3: The mesh is too fine; lower "
       "renderres."},
  };
  OutputContext context;
  // Frame 3 differs from the default context's frame 1, so the number in the messages has to come
  // from this context.
  context.setFrame(3);
  shifter.throw_at_row = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The same operator is used for all three cases, so a render must also work after one that
    // failed.
    shifter.fault = c.fault;
    try {
      render(shifter, context, Box(0, 0, 96, 64), Mask_RGB, RenderOptions());
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(RowEngine, AnImageLargerThanMemoryIsRefusedBeforeItsFirstRow) {
  try {
    // 2^60 pixels of 3 floats are 12 x 2^60 bytes, or 12884901888 GB of 2^30 bytes. That is more
    // than a signed 64-bit integer holds, so the size sum itself must not wrap round.
    render(shifter, OutputContext(), Box(0, 0, 1 << 30, 1 << 30), Mask_RGB, RenderOptions());
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), ::testing::StartsWith("An operator of class Shifter cannot render its "
                                                "1073741824 x 1073741824 image of 3 channels at "
                                                "frame 1: it needs 12884901888 GB of memory"));
  }
  EXPECT_EQ(source.rows_filled, 0);
}

TEST_F(RowEngine, TheRoadSetsTheContextValidatesAndRequestsAfresh) {
  OutputContext proxy;
  proxy.set_proxy(Vector2(0.5f, 0.5f), Vector2(0, 0));
  RenderOptions options;
  render(shifter, proxy, Box(0, 0, 10, 10), Mask_RGB, options);
  EXPECT_EQ(shifter.seen_scale, Vector2(0.5f, 0.5f)) << "validated for the context";
  // The context has to travel up to the inputs, not just to the operator being rendered.
  EXPECT_EQ(source.outputContext().proxy_scale(), Vector2(0.5f, 0.5f));
  render(shifter, OutputContext(), Box(0, 0, 10, 10), Mask_RGB, options);
  EXPECT_EQ(shifter.seen_scale, Vector2(1, 1)) << "validated again";
  // Each render makes one request to the source; without the reset this second one would make it
  // 2.
  EXPECT_EQ(source.request_count(), 1) << "the previous frame's requests are forgotten";
  EXPECT_EQ(shifter.requested_box(), Box(0, 0, 10, 10));
  // The whole frame, as validated.
  const ImagePlane frame = render(shifter, OutputContext(), Mask_RGB, options);
  // With no box given, render takes the validated one, here the source's 96 x 64, as Shifter sets
  // none of its own.
  EXPECT_EQ(frame.box(), Box(0, 0, 96, 64));
}

}  // namespace
