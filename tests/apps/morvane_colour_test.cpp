// SPDX-License-Identifier: Apache-2.0
// Colour spaces through `morvane render` as a user sets them: an 8-bit
// photograph comes back code for code, the colorspace knobs convert where
// they say, are saved only when set, and a configuration of the user's own
// ($OCIO) is followed and listed.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "program_runner.h"

namespace morvane_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace Zy::Host;

using ColourTest = ProgramTest;

double linear_to_srgb(double v) {
  return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// Writes an 8-bit PNG of every code in each channel (red up, green down,
// blue in steps of 7), as its bytes are, and returns its codes.
std::vector<int> write_every_code(const std::string& path) {
  ImagePlane plane(Box(0, 0, 32, 8), Mask_RGB);
  std::vector<int> codes;
  for (int i = 0; i < 256; ++i)
    for (int z = 0; z < 3; ++z) {
      const int code = z == 0 ? i : z == 1 ? 255 - i : (i * 7) % 256;
      plane.writable_pixel(i % 32, i / 32)[z] = static_cast<float>(code) / 255;
      codes.push_back(code);
    }
  WriteSettings raw(SampleType::UInt8);
  raw.colour_space = "raw";
  write_image(path, plane, 32, 8, raw);
  return codes;
}

std::vector<int> codes_of(const ImageFile& image) {
  std::vector<int> codes;
  for (int i = 0; i < 256; ++i)
    for (int z = 0; z < 3; ++z)
      codes.push_back(static_cast<int>(std::lround(image.plane.pixel(i % 32, i / 32)[z] * 255)));
  return codes;
}

TEST_F(ColourTest, AnEightBitPhotographComesBackCodeForCodeAndTheKnobsConvertWhereTheySay) {
  const std::vector<int> codes = write_every_code(path("in.png"));
  const std::string copy =
      "Read { name R file in.png }\nWrite { name W inputs {R} file out.png }\n";
  write_file("s.zy", copy);
  // Decoded from sRGB to linear, encoded back: every code as it was.
  RunResult run = morvane("render s.zy --quiet");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(codes_of(read_image("out.png", "raw")), codes);
  // raw on both sides: the values pass untouched too.
  run = morvane("render s.zy --quiet --set R.colorspace=raw --set W.colorspace=raw");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(codes_of(read_image("out.png", "raw")), codes);
  // Read as if the codes were linear light, written as sRGB: brighter, by the formula.
  run = morvane("render s.zy --quiet --set R.colorspace=linear");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<int> brighter = codes_of(read_image("out.png", "raw"));
  for (size_t i = 0; i < codes.size(); ++i)
    EXPECT_NEAR(brighter[i], 255 * linear_to_srgb(codes[i] / 255.0), 0.51) << codes[i];
  // And the float file of the same render holds linear light.
  write_file("exr.zy",
             "Read { name R file in.png }\nWrite { name W inputs {R} file out.exr "
             "datatype float }\n");
  run = morvane("render exr.zy --quiet");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NEAR(read_image("out.exr", "raw").plane.pixel(128, 0)[0], 0.2158605, 2e-6)
      << "code 128 is 0.2158605 in linear light";
}

TEST_F(ColourTest, TheKnobsAreSavedOnlyWhenSet) {
  write_file("plain.zy", "Read { name R file in.png }\nWrite { name W inputs {R} file out.exr }\n");
  RunResult run = morvane("script plain.zy");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, Not(HasSubstr("colorspace")));
  EXPECT_THAT(run.out, Not(HasSubstr("compression")));
  run = morvane("script plain.zy --set 'R.colorspace={Gamma 2.2}' --set W.compression=piz");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr(" colorspace {Gamma 2.2}\n"));
  EXPECT_THAT(run.out, HasSubstr(" compression piz\n"));
  write_file("set.zy", run.out);
  EXPECT_EQ(morvane("script set.zy").out, run.out) << "saved text reads back the same";
}

// A configuration of the user's own: "scene" its scene-linear space, and
// "double", whose files hold twice the light.
const char* const kConfiguration = R"(ocio_profile_version: 2
roles:
  default: scene
  scene_linear: scene
displays:
  screen:
    - !<View> {name: plain, colorspace: scene}
colorspaces:
  - !<ColorSpace>
    name: scene
  - !<ColorSpace>
    name: double
    to_scene_reference: !<MatrixTransform> {matrix: [0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1]}
)";

TEST_F(ColourTest, AConfigurationOfTheUsersOwnIsFollowedAndListed) {
  write_file("studio.ocio", kConfiguration);
  write_coded_image("a.exr", 8, 6);
  write_file("s.zy",
             "Read { name R file a.exr colorspace double }\nWrite { name W inputs {R} "
             "file out.exr datatype float }\n");
  const std::string ocio = "OCIO='" + path("studio.ocio") + "'";
  RunResult run = morvane("render s.zy --quiet", ocio);
  ASSERT_EQ(run.status, 0) << run.err;
  const ImageFile in = read_image("a.exr", "raw"), out = read_image("out.exr", "raw");
  EXPECT_FLOAT_EQ(out.plane.pixel(5, 3)[0], in.plane.pixel(5, 3)[0] / 2);
  EXPECT_FLOAT_EQ(out.plane.pixel(5, 3)[2], in.plane.pixel(5, 3)[2] / 2);
  EXPECT_FLOAT_EQ(out.plane.pixel(5, 3)[3], 1.0f) << "alpha is never converted";

  run = morvane("render s.zy --set R.colorspace=sRGB", ocio);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "morvane: Node R: Cannot read the image a.exr: the colorspace knob's value "
            "'sRGB' is not known: the colour configuration $OCIO=" +
                path("studio.ocio") +
                " has raw, scene and double, and default picks one by the file's "
                "samples.\n");
  // An 8-bit file by default wants an sRGB space, which this one lacks.
  write_file("png.zy", "Read { name R file a.exr }\nWrite { name W inputs {R} file out.png }\n");
  run = morvane("render png.zy", ocio);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "morvane: Node W: Cannot write out.png: the colorspace knob is default, but "
            "the colour configuration $OCIO=" +
                path("studio.ocio") +
                " has no matte_paint role and no sRGB for integer samples: set the knob "
                "to one of raw, scene and double.\n");
}

TEST_F(ColourTest, TheHelpListsTheCompressionsAndTheBuiltInColourSpaces) {
  const RunResult run = morvane("render --help");
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.out, HasSubstr("OpenEXR: none, rle, zip, zips, piz, dwaa, dwab; TIFF: none, "
                                 "lzw, zip."));
  EXPECT_THAT(run.out, HasSubstr("raw, sRGB, linear, Rec.709, Gamma 2.2, or those of the "
                                 "configuration file $OCIO names."));
}

TEST_F(ColourTest, AConfigurationThatCannotBeReadIsNamed) {
  write_coded_image("a.exr", 8, 6);
  write_file("s.zy", "Read { name R file a.exr }\nWrite { name W inputs {R} file out.exr }\n");
  // A folder or a pipe no one writes to is refused at once, as every text
  // file the program reads.
  std::filesystem::create_directory(path("folder.ocio"));
  ASSERT_EQ(mkfifo(path("pipe.ocio").c_str(), 0644), 0);
  struct Case {
    std::string file, reason;
  };
  const std::vector<Case> cases = {
      {"nowhere.ocio", "No such file or directory"},
      {"folder.ocio", "it is a folder"},
      {"pipe.ocio", "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const RunResult run = morvane("render s.zy", "OCIO='" + path(c.file) + "'", 60);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "morvane: Node R: Cannot read the image a.exr: Cannot use the colour "
              "configuration $OCIO=" +
                  path(c.file) + ": " + c.reason + ".\n");
  }
  EXPECT_THAT(files(), ::testing::ElementsAre("a.exr", "s.zy"));
}

}  // namespace
}  // namespace morvane_test
