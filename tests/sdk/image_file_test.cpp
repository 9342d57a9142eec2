// SPDX-License-Identifier: Apache-2.0
// Image files: values through their colour spaces both ways (every 8- and
// 16-bit code), the compression choices, frames larger than one band of the
// encoder, and frame numbers in file names.
#include <gmock/gmock.h>
#include <unistd.h>

#include <OpenImageIO/imageio.h>

#include <climits>
#include <cmath>
#include <filesystem>

#include "Zy/Host/ImageFile.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace Zy::Host;

using ImageFileTest = test::ScratchFolderTest;

// Calls that pass a bare SampleType to write_image leave the colour space and compression to it;
// this helper is for tests that fix either one.
WriteSettings settings(SampleType type, const std::string& colour_space,
                       const std::string& compression = "") {
  WriteSettings chosen(type);
  chosen.colour_space = colour_space;
  chosen.compression = compression;
  return chosen;
}

// The reference the library is held to, worked in double so that its own rounding stays far below
// the tolerances. Code 10 of 255 (0.0392) is on the straight piece and gives 0.003035; code 11
// (0.0431) is already on the power curve.
double srgb_to_linear(double v) {
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
// Inverse of srgb_to_linear: the limit 0.0031308 is 0.04045 / 12.92, so the two functions change
// piece at the same point. A negative value takes the straight piece and never reaches pow.
double linear_to_srgb(double v) {
  return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// A plane of every code of a `bits`-bit sample, each channel in its own order
// (red counting up, green down, blue by a stride).
ImagePlane every_code(int bits, int width, int height) {
  const int codes = 1 << bits, max = codes - 1;
  ImagePlane plane(Box(0, 0, width, height), Mask_RGB);
  // The plane needs at least `codes` pixels or some codes go untested: 64 x 16 goes round the 256
  // codes four times, 256 x 256 goes round the 65536 codes exactly once.
  for (int i = 0; i < width * height; ++i) {
    float* p = plane.writable_pixel(i % width, i / width);
    p[0] = static_cast<float>(i % codes) / max;
    p[1] = static_cast<float>(max - i % codes) / max;
    // 7 is odd and the number of codes a power of two, so the stride also meets each code once a
    // round. The three orders differ, so swapped channels show up as wrong codes.
    p[2] = static_cast<float>((i * 7) % codes) / max;
  }
  return plane;
}

// Left unrounded: callers round it to compare codes, or measure how far it lies from an exact
// value.
float code_of(float value, int bits) {
  return value * static_cast<float>((1 << bits) - 1);
}

TEST_F(ImageFileTest, EveryIntegerCodeReadsAsItsSrgbValueAndIsWrittenBackUnchanged) {
  struct Case {
    const char* file;
    SampleType type;
    int bits, width, height;
  };
  for (const Case& c : {Case{"a.png", SampleType::UInt8, 8, 64, 16},
                        Case{"a16.png", SampleType::UInt16, 16, 256, 256},
                        Case{"a.tif", SampleType::UInt16, 16, 256, 256}}) {
    SCOPED_TRACE(c.file);
    const ImagePlane codes = every_code(c.bits, c.width, c.height);
    // Written as raw so that the file holds these very codes; the default would take them for
    // linear values and encode them.
    write_image(path(c.file), codes, c.width, c.height, settings(c.type, "raw"));
    const ImageFile linear = read_image(path(c.file));
    const ImageFile raw = read_image(path(c.file), "raw");
    EXPECT_EQ(raw.colour_space, "raw");
    // Counts on through both halves of the case, while only the first three mismatches of the
    // first half are printed; a broken 16-bit conversion could otherwise print 65536 pixels.
    int mismatches = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        for (int z = 0; z < 3; ++z) {
          const float code = codes.pixel(x, y)[z];
          // Rounded on both sides, because code / max times max need not come back as a whole
          // number in float.
          const bool same_code = std::lround(code_of(raw.plane.pixel(x, y)[z], c.bits)) ==
                                 std::lround(code_of(code, c.bits));
          const double want = srgb_to_linear(code);
          // Near black one 16-bit step is about 1.2e-6 in linear light (1 / 65535 / 12.92), finer
          // than this tolerance, so neighbouring dark codes are told apart by the write back
          // below.
          const bool decoded = std::fabs(linear.plane.pixel(x, y)[z] - want) <= 2e-6;
          if ((!same_code || !decoded) && ++mismatches < 4)
            ADD_FAILURE() << x << ", " << y << ", channel " << z << ": code " << code
                          << ", read raw " << raw.plane.pixel(x, y)[z] << ", read linear "
                          << linear.plane.pixel(x, y)[z] << ", sRGB formula " << want;
        }
    EXPECT_EQ(mismatches, 0);
    // sRGB decoded to linear and encoded again gives every code back.
    const std::string again = std::string("again") + fs::path(c.file).extension().string();
    // No colour space is given, so the linear values are encoded to sRGB on the way out. The name
    // keeps the extension, so the same format is tested.
    write_image(path(again), linear.plane, c.width, c.height, c.type);
    const ImagePlane codes_again = read_image(path(again), "raw").plane;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        for (int z = 0; z < 3; ++z)
          mismatches += std::lround(code_of(codes_again.pixel(x, y)[z], c.bits)) !=
                        std::lround(code_of(codes.pixel(x, y)[z], c.bits));
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(ImageFileTest, LinearValuesWrittenAsAnSrgbPngFollowTheFormula) {
  // Each code within half a step of the exact sRGB value, plus 1% of a
  // step for the conversion's fast power function.
  constexpr int kWidth = 1400;
  // The 4200 samples rise evenly from -0.1 to just under 1.2, so the range 0 to 1 is covered with
  // values to clamp at both ends.
  ImagePlane plane(Box(0, 0, kWidth, 1), Mask_RGB);
  for (int x = 0; x < kWidth; ++x)
    for (int z = 0; z < 3; ++z)
      plane.writable_pixel(x, 0)[z] = -0.1f + 1.3f * static_cast<float>(x * 3 + z) / (3 * kWidth);
  write_image(path("a.exr"), plane, kWidth, 1, SampleType::Float);
  const ImageFile linear = read_image(path("a.exr"));
  // Compared exactly, on 15 pixels across the row: a float file must carry the values through
  // untouched, those outside 0 to 1 included.
  for (int x = 0; x < kWidth; x += 97)
    EXPECT_EQ(linear.plane.pixel(x, 0)[1], plane.pixel(x, 0)[1]) << "float files are linear";
  write_image(path("a.png"), linear.plane, kWidth, 1, SampleType::Automatic);
  const ImagePlane codes = read_image(path("a.png"), "raw").plane;
  double worst = 0;
  for (int x = 0; x < kWidth; ++x)
    for (int z = 0; z < 3; ++z) {
      // The PNG cannot hold values outside 0 to 1, so -0.1 is expected as code 0 and 1.2 as code
      // 255.
      const double v = std::clamp<double>(plane.pixel(x, 0)[z], 0, 1);
      // Linear 0.5 encodes to 187.52, so its nearest code, 188, counts as 0.48 off.
      worst =
          std::max(worst, std::fabs(code_of(codes.pixel(x, 0)[z], 8) - 255 * linear_to_srgb(v)));
    }
  EXPECT_LE(worst, 0.51);
  // raw writes the values as they are.
  write_image(path("raw.png"), linear.plane, kWidth, 1, settings(SampleType::UInt8, "raw"));
  const ImagePlane raw = read_image(path("raw.png"), "raw").plane;
  for (int x = 0; x < kWidth; ++x) {
    const double v = std::clamp<double>(plane.pixel(x, 0)[0], 0, 1);
    // Half a step without the extra 1%, as no power function takes part here.
    EXPECT_NEAR(code_of(raw.pixel(x, 0)[0], 8), 255 * v, 0.5) << x;
  }
}

// Asks OpenImageIO directly, so the header is judged apart from the reader under test. A file that
// does not open gives a text no case expects, which fails the comparison instead of dereferencing
// null.
std::string compression_of(const std::string& file) {
  auto in = OIIO::ImageInput::open(file);
  return in ? in->spec().get_string_attribute("compression") : "(no file)";
}

// Each pixel says where it is; the plane covers part of the frame, whose
// rest is zero.
ImagePlane coded_plane(const Box& box) {
  ImagePlane plane(box, Mask_RGBA);
  for (int y = box.y(); y < box.t(); ++y)
    for (int x = box.x(); x < box.r(); ++x) {
      float* p = plane.writable_pixel(x, y);
      // Dividing by a power of two is exact in float, and boxes that end below 2048 keep both
      // values under 1.
      p[0] = static_cast<float>(x) / 2048, p[1] = static_cast<float>(y) / 2048;
      // Blue varies quickly so that compressors have something to do: pixel (10, 20) gives (130 +
      // 140) % 100 = 70, stored as 0.70.
      p[2] = static_cast<float>((x * 13 + y * 7) % 100) / 100, p[3] = 0.75f;
    }
  return plane;
}

// The largest difference, relative above 1, between a read image and the
// plane written, over the whole frame.
float worst_difference(const ImagePlane& read, const ImagePlane& written, int w, int h,
                       int channels) {
  float worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int z = 0; z < channels; ++z) {
        const float want = written.box().contains(x, y) ? written.pixel(x, y)[z] : 0.0f;
        // A pixel the read image lacks counts as -1. The planes written here hold no negative
        // values, so the difference is at least 1 and fails each tolerance in use.
        const float got = read.box().contains(x, y) ? read.pixel(x, y)[z] : -1.0f;
        worst = std::max(worst, std::fabs(got - want) / std::max(1.0f, std::fabs(want)));
      }
  return worst;
}

TEST_F(ImageFileTest, EachCompressionIsWrittenAndReadsBackTheSamePixels) {
  // Inside a 300 x 200 frame this leaves bare edges of 3 and 2 columns and of 5 and 7 rows, which
  // must read back as zero in all four channels.
  const ImagePlane plane = coded_plane(Box(3, 5, 298, 193));
  struct Case {
    const char* file;
    SampleType type;
    std::string compression;
    std::string header;  // as the file says it
    float tolerance;     // of every value
  };
  // Half and 16-bit samples round each value; lossless compressions add nothing.
  const float half = 0.5f / 1024, sixteen_bit = 0.5f / 65535;
  // Float samples under a lossless compression must come back exactly, hence 0. The dwaa and dwab
  // compressions are lossy by design and get a wide margin.
  const std::vector<Case> cases = {
      {"default.exr", SampleType::Float, "", "zip", 0},
      {"none.exr", SampleType::Float, "none", "none", 0},
      {"rle.exr", SampleType::Float, "rle", "rle", 0},
      {"zip.exr", SampleType::Float, "zip", "zip", 0},
      {"zips.exr", SampleType::Float, "zips", "zips", 0},
      {"piz.exr", SampleType::Float, "piz", "piz", 0},
      {"piz-half.exr", SampleType::Half, "piz", "piz", half},
      {"dwaa.exr", SampleType::Half, "dwaa", "dwaa", 0.03f},
      {"dwab.exr", SampleType::Half, "dwab", "dwab", 0.03f},
      {"default.tif", SampleType::UInt16, "", "zip", sixteen_bit},
      {"none.tif", SampleType::UInt16, "none", "none", sixteen_bit},
      {"lzw.tif", SampleType::UInt16, "lzw", "lzw", sixteen_bit},
      {"zip.tif", SampleType::UInt16, "zip", "zip", sixteen_bit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Raw keeps colour conversion out of the comparison, so what remains is sample rounding and
    // the compression itself.
    write_image(path(c.file), plane, 300, 200, settings(c.type, "raw", c.compression));
    EXPECT_EQ(compression_of(path(c.file)), c.header);
    EXPECT_LE(worst_difference(read_image(path(c.file), "raw").plane, plane, 300, 200, 4),
              c.tolerance);
  }
}

TEST_F(ImageFileTest, AFrameOfSeveralBandsReachesTheFileWhole) {
  // 1700 x 1700 RGBA floats are three bands of the encoder, and the plane
  // covers part of the frame.
  const ImagePlane plane = coded_plane(Box(3, 5, 1698, 1693));
  write_image(path("a.exr"), plane, 1700, 1700, settings(SampleType::Float, "raw", "none"));
  // Zero tolerance catches a band put even one row off, since green then changes by 1/2048.
  EXPECT_EQ(worst_difference(read_image(path("a.exr"), "raw").plane, plane, 1700, 1700, 4), 0.0f);
  // A file without alpha takes the plane's red, green and blue alone, each
  // band converted to sRGB on its way: every code within half a step (and
  // 1% of one) of the formula's.
  write_image(path("a.ppm"), plane, 1700, 1700, SampleType::UInt8);
  const ImagePlane codes = read_image(path("a.ppm"), "raw").plane;
  double worst = 0;
  for (int y = 0; y < 1700; ++y)
    for (int x = 0; x < 1700; ++x)
      for (int z = 0; z < 3; ++z) {
        // Pixels outside the plane count as 0, which encodes to code 0. The values inside run from
        // 0 to 0.99, so no clamp is needed.
        const double v = plane.box().contains(x, y) ? plane.pixel(x, y)[z] : 0.0;
        worst =
            std::max(worst, std::fabs(code_of(codes.pixel(x, y)[z], 8) - 255 * linear_to_srgb(v)));
      }
  EXPECT_LE(worst, 0.51);
  // The plane had alpha 0.75 at this pixel, so the 1 comes from the reader.
  EXPECT_EQ(codes.pixel(1000, 1000)[3], 1.0f) << "a file without alpha is opaque";
}

TEST_F(ImageFileTest, ACompressionTheFormatLacksIsRefusedNamingWhatItTakes) {
  const ImagePlane plane(Box(0, 0, 4, 4), Mask_RGB);
  struct Case {
    const char* file;
    const char* compression;
    std::string reason;
  };
  // The extension decides which list applies: lzw is refused for a.exr although TIFF takes it.
  for (const Case& c : {Case{"a.tif", "piz", "TIFF files take none, lzw or zip"},
                        Case{"a.exr", "lzw",
                             "OpenEXR files take none, rle, zip, zips, piz, dwaa "
                             "or dwab"},
                        Case{"a.png", "zip", "only OpenEXR and TIFF files take a compression"}}) {
    SCOPED_TRACE(c.file);
    try {
      write_image(path(c.file), plane, 4, 4,
                  settings(SampleType::Automatic, "default", c.compression));
      // Reached only when write_image returns. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << "no error";
    } catch (const ImageFileError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot write " + path(c.file) + " with compression " +
                                           c.compression + ": " + c.reason + ".");
    }
    // The refusal must come before the file is created, so no empty or partial image is left
    // behind.
    EXPECT_FALSE(fs::exists(path(c.file)));
  }
}

TEST_F(ImageFileTest, AnUnknownColourSpaceIsRefusedForReadingAndWriting) {
  const ImagePlane plane(Box(0, 0, 4, 4), Mask_RGB);
  // A good file has to exist first, so that the misspelt colour space is the one thing left to
  // refuse.
  write_image(path("a.png"), plane, 4, 4, SampleType::Automatic);
  // Opens with the quote that closes the rejected value, as both messages are put together around
  // that name.
  const std::string known =
      "' is not known: the built-in colour configuration has raw, sRGB, linear, Rec.709 and "
      "Gamma 2.2, and default picks one by the file's samples.";
  try {
    read_image(path("a.png"), "sRBG");
    ADD_FAILURE() << "no error";
  } catch (const ImageFileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read the image " + path("a.png") +
                                         ": the colorspace knob's value 'sRBG" + known);
  }
  try {
    // Close to the known Gamma 2.2 on purpose: a near match must be refused, not replaced.
    write_image(path("b.png"), plane, 4, 4, settings(SampleType::Automatic, "Gamma 2.4"));
    ADD_FAILURE() << "no error";
  } catch (const ImageFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot write " + path("b.png") + ": the colorspace knob's value 'Gamma 2.4" + known);
  }
  EXPECT_FALSE(fs::exists(path("b.png")));
}

TEST(FrameFileName, FrameNumbersOfAnyWidth) {
  struct Case {
    std::string pattern;
    int frame;
    std::string name;
  };
  // The width counts the sign (-3 in four places is -003) and is a minimum, so INT_MIN keeps all
  // its digits. %% is no escape: the first % stays and the %d after it is replaced. Other % text
  // is left alone, and a width too big for any integer type is held to 4096 characters.
  const std::vector<Case> cases = {
      {"a.####.png", 7, "a.0007.png"},
      {"a.%04d.png", 7, "a.0007.png"},
      {"a.%d.png", 123, "a.123.png"},
      {"a.#.png", 123, "a.123.png"},
      {"a.####.png", -3, "a.-003.png"},
      {"a.%02d.png", INT_MIN, "a.-2147483648.png"},
      {"%%d #", 5, "%5 5"},
      {"50% off", 1, "50% off"},
      {"a.%x.png", 1, "a.%x.png"},
      {std::string(200, '#'), 42, std::string(198, '0') + "42"},
      {"f.%0200d", 42, "f." + std::string(198, '0') + "42"},
      {"f.%99999999999999999999d", 1, "f." + std::string(4095, '0') + "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern.substr(0, 40));
    EXPECT_EQ(frame_file_name(c.pattern, c.frame), c.name);
  }
  // These names differ in their last digit alone, so a result cut short would give two frames the
  // same file.
  EXPECT_NE(frame_file_name(std::string(128, '#'), 1), frame_file_name(std::string(128, '#'), 2));
  EXPECT_FALSE(has_frame_number("still.png"));
  EXPECT_TRUE(has_frame_number("a.%0300d.png"));
}

}  // namespace
