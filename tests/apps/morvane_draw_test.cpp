// SPDX-License-Identifier: Apache-2.0
// `morvane draw` end to end on the bundled example: the picture's size and
// pixels against the image, selected points, and viewer events that edit
// the curves and save the script, or fail naming their line and write
// nothing.
#include <gmock/gmock.h>

#include <array>

#include "program_runner.h"

namespace morvane_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using DrawTest = ProgramTest;

const std::string kExample = MORVANE_EXAMPLES "/morph.zy";

std::array<float, 3> rgb(const Zy::Host::ImageFile& image, int x, int y) {
  return {image.plane.at(x, y, Zy::Image::Chan_Red), image.plane.at(x, y, Zy::Image::Chan_Green),
          image.plane.at(x, y, Zy::Image::Chan_Blue)};
}

// Shown alone (no preview mesh: the "src" mode passes the image through),
// the image fills the picture pixel for pixel at zoom 1 and in 2 x 2 blocks
// at zoom 2, bottom-left corner at bottom-left corner.
TEST_F(DrawTest, ThePictureIsTheImagesFormatTimesTheZoom) {
  const auto astronaut = Zy::Host::read_image(MORVANE_EXAMPLES "/images/astronaut.png");
  for (int zoom : {1, 2}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    const RunResult run =
        morvane("draw '" + kExample + "' -o view.png --set Morph.showwhat=src --zoom " +
                std::to_string(zoom));
    ASSERT_EQ(run.status, 0) << run.err;
    const Zy::Host::ImageFile picture = read_image("view.png");
    ASSERT_EQ(picture.width, 300 * zoom);
    ASSERT_EQ(picture.height, 200 * zoom);
    // Near the corners, away from every curve and label (the border curve
    // runs along the edge).
    for (const std::array<int, 2> p :
         {std::array<int, 2>{20, 20}, {280, 20}, {20, 180}, {280, 180}})
      for (int dy = 0; dy < zoom; ++dy)
        for (int dx = 0; dx < zoom; ++dx)
          EXPECT_EQ(rgb(picture, p[0] * zoom + dx, p[1] * zoom + dy), rgb(astronaut, p[0], p[1]))
              << "image pixel " << p[0] << ", " << p[1];
  }
}

TEST_F(DrawTest, SelectedPointsAreFilledInTheirKnobsColour) {
  const std::array<float, 3> source_colour{1.0f, 170.0f / 255.0f, 170.0f / 255.0f};
  RunResult run = morvane("draw '" + kExample + "' -o plain.png");
  ASSERT_EQ(run.status, 0) << run.err;
  run = morvane("draw '" + kExample + "' -o selected.png --select srcgrid:0.0,srcgrid:1.2");
  ASSERT_EQ(run.status, 0) << run.err;
  // Point 0 of curve 0 at (80.5, 156.5), point 2 of curve 1 at (143.5, 132.5).
  EXPECT_NE(rgb(read_image("plain.png"), 81, 157), source_colour) << "an outline only";
  EXPECT_EQ(rgb(read_image("selected.png"), 81, 157), source_colour);
  // The edge of the second one's square: its short tangents' white end
  // markers cover the middle.
  EXPECT_EQ(rgb(read_image("selected.png"), 146, 132), source_colour);

  // Points the node does not show fail the command (malformed ones are usage
  // errors, before anything is loaded).
  for (const char* wrong : {"srcgrid:9.0", "srcgrid:0.99", "nosuch:0.0"}) {
    run = morvane("draw '" + kExample + "' -o wrong.png --select " + wrong);
    EXPECT_EQ(run.status, 1) << wrong;
    EXPECT_THAT(run.err, HasSubstr(std::string("--select ") + wrong)) << wrong;
  }
  EXPECT_THAT(files(), Not(::testing::Contains("wrong.png")));
}

TEST_F(DrawTest, EventsDragAPointAndTheSavedScriptKeepsIt) {
  write_file("drag.txt",
             "# point 0 of the first source curve\n"
             "press 80.5 156.5\n"
             "drag 85 152\n"
             "drag 90.5 150.5\n"
             "release 90.5 150.5\n");
  const RunResult run =
      morvane("draw '" + kExample + "' -o view.png --events drag.txt --save edited.zy");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string saved = read_file("edited.zy");
  const std::string srcgrid =
      saved.substr(saved.find("srcgrid"), saved.find("dstgrid") - saved.find("srcgrid"));
  EXPECT_THAT(srcgrid, HasSubstr("90.5 150.5 0.666667 19 -0.666667 -19 0"));
  EXPECT_THAT(srcgrid, Not(HasSubstr("80.5 156.5")));
  // What it saved is what the host saves: it reads back to the same text.
  const RunResult again = morvane("script edited.zy");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, saved);
}

TEST_F(DrawTest, AMenuAnswerDeletesTheCurveInBothKnobs) {
  write_file("delete.txt",
             "press 80.5 156.5 right\n"
             "menu 2\n"
             "release 80.5 156.5\n");
  // The answer is queued before the press that opens the menu.
  write_file("menu_first.txt", "menu 2\npress 80.5 156.5 right\nrelease 80.5 156.5\n");
  RunResult run =
      morvane("draw '" + kExample + "' -o view.png --events menu_first.txt --save edited.zy");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string saved = read_file("edited.zy");
  EXPECT_THAT(saved, Not(HasSubstr("80.5 156.5"))) << "the source curve is gone";
  EXPECT_THAT(saved, Not(HasSubstr("40.5 159.5"))) << "and its destination partner";
  EXPECT_THAT(saved, HasSubstr("108.5 136.5")) << "the next curve stays";

  run = morvane("draw '" + kExample + "' -o view.png --events delete.txt --save late.zy");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(read_file("late.zy"), HasSubstr("80.5 156.5"))
      << "an answer after the press comes too late: the menu was dismissed";
}

TEST_F(DrawTest, AMalformedEventsLineWritesNothing) {
  write_file("edit.txt", "press 80.5 156.5\nwiggle 3 4\n");
  const RunResult run =
      morvane("draw '" + kExample + "' -o view.png --events edit.txt --save edited.zy");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("edit.txt:2: unknown event \"wiggle\""));
  EXPECT_THAT(files(), ::testing::ElementsAre("edit.txt"));
}

}  // namespace
}  // namespace morvane_test
