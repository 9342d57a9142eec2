// SPDX-License-Identifier: Apache-2.0
// The warp rendered on many threads: the same pixels as on one, and (under
// ThreadSanitizer) no data race between rows, the sample cache and the child.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "warp_fixture.h"

namespace {

using namespace Zy::Host;
using namespace Zarn::Morvane;

class WarpParallel : public morvane_test::WarpHost {};

TEST_F(WarpParallel, EveryModeRendersTheSameOnOneThreadAndOnMany) {
  move_every_curve(7, -3);
  std::vector<Stroke> dst = dst_curves().curves;
  dst[1].points[1].x += 12;  // not a pure translation
  set_curves("dstgrid", dst);
  set("blend", "0.3");
  for (int32_t mode : {Show_SrcWarp, Show_DstWarp, Show_Blend}) {
    SCOPED_TRACE(mode);
    show(mode);
    const ImagePlane one = render(1);
    const ImagePlane many = render(8);
    ASSERT_EQ(one.box(), many.box());
    int differ = 0;
    for (int y = one.box().y(); y < one.box().t(); ++y)
      for (int x = one.box().x(); x < one.box().r(); ++x)
        differ += std::memcmp(one.pixel(x, y), many.pixel(x, y), 4 * sizeof(float)) != 0;
    EXPECT_EQ(differ, 0);
  }
}

}  // namespace
