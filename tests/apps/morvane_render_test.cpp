// SPDX-License-Identifier: Apache-2.0
// `morvane render` end to end: scripts in, image files out.
#include <gmock/gmock.h>

#include <cmath>

#include "program_runner.h"

namespace morvane_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Zy::Host::ImageFile;
using Zy::Image::Box;

using RenderTest = ProgramTest;

// Four corners of a quadrilateral, a feature to warp.
const std::vector<std::pair<double, double>> kQuad = {{10, 10}, {50, 12}, {48, 40}, {12, 38}};

std::string morvane_script(const std::string& knobs, const std::string& output = "out.exr") {
  return "Read { name A file a.exr }\nRead { name B file b.exr }\n"
         "Morvane { name M inputs {A B}\n" +
         knobs + "\n}\nWrite { name W inputs {M} file " + output + " datatype float }\n";
}

// How far a render of the coded image moved by (5, -3) is from showing, at
// output pixel (x, y), input pixel (x - 5, y + 3) (its red and green say
// which), over the pixels that have such an input.
float off_by_translation(const ImageFile& out) {
  float worst = 0;
  for (int y = 0; y < 45; ++y)
    for (int x = 5; x < 64; ++x) {
      const float* p = out.plane.pixel(x, y);
      worst = std::max({worst, std::fabs(p[0] * 1000 - (x - 5 + 0.5f)),
                        std::fabs(p[1] * 1000 - (y + 3 + 0.5f))});
    }
  return worst;
}

TEST_F(RenderTest, ReadToWriteKeepsEveryValue) {
  write_coded_image("a.exr", 64, 48);
  write_file(
      "copy.zy",
      "Read { name A file a.exr }\nWrite { name W inputs {A} file out.exr datatype float }\n");
  const RunResult run = morvane("render copy.zy");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "Wrote frame 1 to out.exr (1 of 1).\n");
  const ImageFile in = read_image("a.exr"), out = read_image("out.exr");
  EXPECT_EQ(out.width, 64);
  EXPECT_EQ(out.height, 48);
  EXPECT_EQ(largest_difference(in.plane, out.plane, Box(0, 0, 64, 48)), 0.0f);
}

TEST_F(RenderTest, FileNamesStartFromTheScriptsFolder) {
  std::filesystem::create_directories(path("shot"));
  write_coded_image("shot/a.exr", 8, 6);
  write_file("shot/copy.zy",
             "Read { name A file a.exr }\nWrite { name W inputs {A} file out/a.exr }\n");
  const RunResult run = morvane("render shot/copy.zy");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "Wrote frame 1 to shot/out/a.exr (1 of 1).\n");
  EXPECT_THAT(files(), ElementsAre("shot/a.exr", "shot/copy.zy", "shot/out/a.exr"));
}

TEST_F(RenderTest, EightBitFilesComeBackExactly) {
  // An 8-bit file's values go through float and back without a change.
  write_coded_image("a.exr", 40, 30);
  write_file("to_png.zy", "Read { name A file a.exr }\nWrite { name W inputs {A} file a.png }\n");
  ASSERT_EQ(morvane("render to_png.zy").status, 0);
  write_file("copy.zy", "Read { name A file a.png }\nWrite { name W inputs {A} file out.png }\n");
  const RunResult run = morvane("render copy.zy");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file("a.png").empty(), false);
  EXPECT_EQ(
      largest_difference(read_image("a.png").plane, read_image("out.png").plane, Box(0, 0, 40, 30)),
      0.0f);
}

TEST_F(RenderTest, EqualCurvesWarpNothing) {
  write_coded_image("a.exr", 64, 48);
  write_coded_image("b.exr", 64, 48, 0.5f);
  const std::string grid = curve_text(kQuad);
  write_file("identity.zy",
             morvane_script("showwhat srcwarp\n srcgrid {" + grid + "}\n dstgrid {" + grid + "}"));
  const RunResult run = morvane("render identity.zy");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      largest_difference(read_image("a.exr").plane, read_image("out.exr").plane, Box(0, 0, 64, 48)),
      0.0f);
}

TEST_F(RenderTest, SrcAndDstPassTheirInputsThrough) {
  write_coded_image("a.exr", 64, 48);
  write_coded_image("b.exr", 64, 48, 0.5f);
  // Curves that would warp a lot, so that a warp could not pass unseen.
  std::vector<std::pair<double, double>> moved = kQuad;
  for (auto& p : moved) p.first += 9;
  const std::string curves =
      "srcgrid {" + curve_text(kQuad) + "}\n dstgrid {" + curve_text(moved) + "}";
  write_file("src.zy", morvane_script("showwhat src\n " + curves, "src.exr"));
  write_file("dst.zy", morvane_script("showwhat dst\n " + curves, "dst.exr"));
  ASSERT_EQ(morvane("render src.zy").status, 0);
  ASSERT_EQ(morvane("render dst.zy").status, 0);
  const Box all(0, 0, 64, 48);
  EXPECT_EQ(largest_difference(read_image("a.exr").plane, read_image("src.exr").plane, all), 0.0f);
  EXPECT_EQ(largest_difference(read_image("b.exr").plane, read_image("dst.exr").plane, all), 0.0f);
}

TEST_F(RenderTest, TranslatedCurvesTranslateTheImage) {
  write_coded_image("a.exr", 64, 48);
  write_coded_image("b.exr", 64, 48, 0.5f);
  std::vector<std::pair<double, double>> moved = kQuad;
  for (auto& p : moved) p.first += 5, p.second -= 3;
  write_file("move.zy", morvane_script("showwhat srcwarp\n srcgrid {" + curve_text(kQuad) +
                                       "}\n dstgrid {" + curve_text(moved) + "}"));
  const RunResult run = morvane("render move.zy");
  ASSERT_EQ(run.status, 0) << run.err;
  const ImageFile out = read_image("out.exr");
  const float worst = off_by_translation(out);
  EXPECT_LT(worst, 1e-3f) << "pixels off by up to " << worst;
}

// A curve point that is not finite (here NaN in the destination curve) is
// left out with its samples, the rest still warps, and the node says so once
// for the whole render.
TEST_F(RenderTest, ACurvePointThatIsNotFiniteIsLeftOutWithOneWarning) {
  write_coded_image("a.exr", 64, 48);
  write_coded_image("b.exr", 64, 48, 0.5f);
  std::vector<std::pair<double, double>> source = kQuad, moved = kQuad;
  for (auto& p : moved) p.first += 5, p.second -= 3;
  source.emplace_back(11, 24);
  moved.emplace_back(std::nan(""), 21);
  write_file("nan.zy", "Root { first_frame 1 last_frame 2 }\n" +
                           morvane_script("showwhat srcwarp\n srcgrid {" + curve_text(source) +
                                              "}\n dstgrid {" + curve_text(moved) + "}",
                                          "out.#.exr"));
  const RunResult run = morvane("render nan.zy");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "morvane: warning: Node M: Curve points that are not finite (NaN or infinite) in "
            "dstgrid were left out of the warp.\n"
            "Wrote frame 1 to out.1.exr (1 of 2).\nWrote frame 2 to out.2.exr (2 of 2).\n");
  // The four finite corners still translate the image by (5, -3).
  const ImageFile out = read_image("out.2.exr");
  const float worst = off_by_translation(out);
  EXPECT_LT(worst, 1e-3f) << "pixels off by up to " << worst;
}

TEST_F(RenderTest, RendersTheFramesAskedForWithAnimatedKnobs) {
  write_file("ramp.zy",
             "Root { first_frame 1 last_frame 5 }\n"
             "Constant { name C width 4 height 2 red {keys 1 0 5 1} green 0.25 }\n"
             "Write { name W inputs {C} file out/ramp.%02d.exr datatype float }\n");
  RunResult run = morvane("render ramp.zy --frames 2-3 --threads 2");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(files(), ElementsAre("out/ramp.02.exr", "out/ramp.03.exr", "ramp.zy"));
  EXPECT_FLOAT_EQ(read_image("out/ramp.02.exr").plane.pixel(3, 1)[0], 0.25f);
  EXPECT_FLOAT_EQ(read_image("out/ramp.03.exr").plane.pixel(0, 0)[0], 0.5f);

  run = morvane("render ramp.zy --quiet --set C.green=0.75");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(files().size(), 6u);  // the Root's five frames
  EXPECT_FLOAT_EQ(read_image("out/ramp.05.exr").plane.pixel(0, 0)[0], 1.0f);
  EXPECT_FLOAT_EQ(read_image("out/ramp.05.exr").plane.pixel(0, 0)[1], 0.75f);

  run = morvane("render ramp.zy --frames 4");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "Wrote frame 4 to out/ramp.04.exr (1 of 1).\n");
}

TEST_F(RenderTest, NoHalfWrittenFileIsLeft) {
  // The frame is written under a temporary name and renamed: whatever the
  // outcome, no other file is left in the folder.
  write_file("c.zy",
             "Constant { name C width 8 height 8 }\nWrite { name W inputs {C} file c.tif }\n");
  ASSERT_EQ(morvane("render c.zy").status, 0);
  EXPECT_THAT(files(), ElementsAre("c.tif", "c.zy"));
}

}  // namespace
}  // namespace morvane_test
