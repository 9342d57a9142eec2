// SPDX-License-Identifier: Apache-2.0
// The progress reports of a render, for counts beyond what an int holds, and
// of a track, which counts frames.
#include <gmock/gmock.h>

#include <sstream>

#include "progress.h"

namespace {

using morvane::Progress;
using ::testing::HasSubstr;

TEST(Progress, CountsAsLargeAsTwoWritesOverEveryFrameNumber) {
  // --frames -999999999-999999999 with two Write nodes.
  const int64_t images = 2 * (int64_t{999999999} * 2 + 1);
  std::ostringstream lines, bar;
  {
    Progress by_line(lines, Progress::Style::Lines, images);
    by_line.written("a.png", -999999999);
    Progress by_bar(bar, Progress::Style::Bar, images);
    by_bar.rows(5, 10);
    by_bar.written("a.png", -999999999);
  }
  EXPECT_EQ(lines.str(), "Wrote frame -999999999 to a.png (1 of 3999999998).\n");
  EXPECT_THAT(bar.str(), HasSubstr("0/3999999998 images"));
  EXPECT_THAT(bar.str(), HasSubstr("1/3999999998 images"));
}

TEST(Progress, CountsTheStepsOfATrackInItsOwnUnit) {
  std::ostringstream lines, bar;
  {
    Progress by_line(lines, Progress::Style::Lines, 2, "frames");
    by_line.step("Tracked frame 2 (1 of 2).\n");
    by_line.note("morvane: a note.\n");
    by_line.step("Tracked frame 3 (2 of 2).\n");
    Progress by_bar(bar, Progress::Style::Bar, 2, "frames");
    by_bar.step("not shown\n");
  }
  EXPECT_EQ(lines.str(),
            "Tracked frame 2 (1 of 2).\nmorvane: a note.\nTracked frame 3 (2 of 2).\n");
  EXPECT_THAT(bar.str(), HasSubstr("]  50%  1/2 frames  "));
  EXPECT_THAT(bar.str(), ::testing::Not(HasSubstr("not shown")));
}

}  // namespace
