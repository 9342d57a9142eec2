// SPDX-License-Identifier: Apache-2.0
// `morvane new` and `morvane suggest` as a user runs them: the refusals, a
// new morph of a photograph and its warped copy that renders without black
// borders, and suggested pairs added to an existing script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "known_warps.h"
#include "program_runner.h"

namespace morvane_test {
namespace {

class MorvaneNew : public ProgramTest {
 protected:
  // The cat and its copy under a known smooth warp, as PNG files.
  void write_pair() const {
    // The folder has to exist before the two pictures are written into it.
    std::filesystem::create_directories(path("my"));
    save_cat_and_warped_copy(path("my/a.png"), path("my/b.png"));
  }
  // How many curves a curve knob's text in the script says it has.
  static int curve_count(const std::string& script, const std::string& knob) {
    // Captures the third number of the header: a knob text that starts with " srcgrid  {", a line
    // break and "2 5 31 " gives 31. The space before the name keeps a longer name with the same
    // ending from matching.
    const std::regex header(" " + knob + "  \\{\\s+2 \\d+ (\\d+) ");
    std::smatch m;
    // Returns -1 when no header matches, so a missing knob cannot pass for one with no curves.
    // With several matches the first one counts.
    return std::regex_search(script, m, header) ? std::stoi(m[1]) : -1;
  }
};

TEST_F(MorvaneNew, RefusesWhatItCannotWriteAndWritesNothing) {
  // The good pair is there so that a row can name one bad argument beside valid ones, which ties
  // the message to that argument.
  write_pair();
  write_file("taken.zy", "keep me\n");
  write_file("not-an-image.png", "plain text\n");
  // A folder with an image's extension: the path exists and its name looks right, so the refusal
  // has to come from what it is.
  std::filesystem::create_directories(path("folder.png"));
  struct Case {
    const char* args;
    const char* says;
    // Rows that give two values keep this default of 1.
    int status = 1;  // 2: refused like a bad option, before any library is loaded
  };
  const Case cases[] = {
      {"my/a.png my/b.png -o taken.zy",
       "The script taken.zy exists already: choose another name, or overwrite it with --force."},
      {"my/a.png my/missing.png -o m.zy", "Cannot read the image my/missing.png: no such file."},
      {"my/gone.png my/b.png -o m.zy", "Cannot read the image my/gone.png: no such file."},
      {"not-an-image.png my/b.png -o m.zy", "Cannot read the image not-an-image.png"},
      {"folder.png my/b.png -o m.zy", "Cannot read the image folder.png: it is a folder"},
      {"my/seq.####.png my/b.png -o m.zy --frames 1-3",
       "Cannot read the image my/seq.0001.png: no such file."},
      {"my/a.png my/b.png -o m.zy --frames 5-5", "--frames 5-5: a morph needs two frames or more"},
      {"my/a.png my/b.png -o m.zy --frames 9-2", "9-2", 2},
      {"my/a.png my/b.png -o m.zy --max-pairs 0",
       "--max-pairs: expected a whole number from 1 to 2000, not 0.", 2},
      {"my/a.png my/b.png -o m.zy --output out/frame.png",
       "--output out/frame.png: the file name needs a frame number"},
      {"my/a.png my/b.png -o m.zy --output out/frame.####.xyz", "out/frame.####.xyz"},
  };
  for (const Case& c : cases) {
    const RunResult run = morvane(std::string("new ") + c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
    // Looks for a part of the error text, so a row may give just the fragment that matters, such
    // as "9-2".
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << "\n" << run.err;
    // Checked after every run, since the rows share one folder and a script left by one of them
    // would also upset the rows that follow.
    EXPECT_FALSE(std::filesystem::exists(path("m.zy"))) << c.args;
  }
  // The first row names taken.zy as its output, which the check on m.zy does not cover, so its
  // content is compared here.
  EXPECT_EQ(read_file("taken.zy"), "keep me\n");
}

TEST_F(MorvaneNew, FacesWithoutTheModelSayWhatToInstall) {
  write_pair();
  // Points at a file this test does not create. The variable is set before the run, so that the
  // program finds it in its environment.
  setenv("MORVANE_FACE_MODEL", path("no-model.dat").c_str(), 1);
  const RunResult run = morvane("new my/a.png my/b.png -o m.zy --faces");
  // Unset straight after the run and ahead of the checks, so that the setting does not reach later
  // tests in this process.
  unsetenv("MORVANE_FACE_MODEL");
  EXPECT_EQ(run.status, 1);
  // The text stops at the hyphen, so whatever ending the package name has will match.
  EXPECT_NE(run.err.find("apt-get install libdlib-"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(path("m.zy")));
}

TEST_F(MorvaneNew, ForceOverwritesAndTheScriptIsWhatScriptPrints) {
  write_pair();
  // Old content that has to be gone afterwards: the comparison with the printed script would fail
  // if any of it stayed.
  write_file("m.zy", "old\n");
  const RunResult run = morvane("new my/a.png my/b.png -o m.zy --force --frames 3-10");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string script = read_file("m.zy");
  const RunResult printed = morvane("script m.zy");
  ASSERT_EQ(printed.status, 0) << printed.err;
  // The file must already have the form the script command prints, so loading and printing it
  // again changes nothing.
  EXPECT_EQ(printed.out, script);
  // Only the border, in both sets, at the input's 451 x 300 frame.
  EXPECT_EQ(curve_count(script, "srcgrid"), 1);
  EXPECT_EQ(curve_count(script, "dstgrid"), 1);
  EXPECT_NE(script.find("451 300 0 0 0 0 0"), std::string::npos) << script;
  // The keys are pairs of frame and value: 0 at frame 3 and 1 at frame 10, the ends of --frames
  // 3-10. The distortion below has the same ramp twice.
  EXPECT_NE(script.find("blend {keys 3 0 10 1}"), std::string::npos) << script;
  EXPECT_NE(script.find("distortion {{keys 3 0 10 1} {keys 3 0 10 1}}"), std::string::npos);
  EXPECT_NE(script.find("file my/a.png"), std::string::npos);
  // No --output was given, so this is the default pattern, with the name taken from the script
  // m.zy.
  EXPECT_NE(script.find("file renders/m.####.png"), std::string::npos);
  EXPECT_NE(script.find("first_frame 3"), std::string::npos);
}

TEST_F(MorvaneNew, SequencesAreReadNodesOfTheirPattern) {
  write_pair();
  const std::string frame = read_file("my/a.png");
  // Three frames with the same bytes are enough, as the test is about file names. The numbers have
  // four digits to fit the four # signs.
  for (const char* name : {"my/seq.0002.png", "my/seq.0003.png", "my/seq.0004.png"})
    write_file(name, frame);
  // The script goes to another folder than the images, which makes a path relative to the script
  // differ from the one typed here.
  const RunResult run = morvane("new my/seq.####.png my/b.png -o out/s.zy --frames 2-4 --suggest");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string script = read_file("out/s.zy");
  // Named from the script's folder, which the program reads them from.
  EXPECT_NE(script.find(" name seq\n file ../my/seq.####.png\n"), std::string::npos) << script;
  EXPECT_NE(script.find(" name b\n file ../my/b.png\n"), std::string::npos) << script;
  // Without suggestions there would be one curve, the border, so more than 20 shows that --suggest
  // also works from a sequence.
  EXPECT_GT(curve_count(script, "srcgrid"), 20);
  const RunResult render = morvane("render out/s.zy --quiet");
  ASSERT_EQ(render.status, 0) << render.err;
  // Frame 4 is the last of --frames 2-4. It lies under out, so the output pattern too is taken
  // from the script's folder, and it has the input's width.
  EXPECT_EQ(read_image("out/renders/s.0004.png").width, 451);
}

TEST_F(MorvaneNew, SuggestedMorphRendersWithoutBlackBorders) {
  write_pair();
  const RunResult run = morvane("new my/a.png my/b.png -o m.zy --suggest --frames 1-3");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Suggested "), std::string::npos) << run.out;
  const std::string script = read_file("m.zy");
  const int curves = curve_count(script, "srcgrid");
  EXPECT_GT(curves, 20) << run.out;
  // Each source curve needs its partner, so the two knobs must hold the same number of curves.
  EXPECT_EQ(curve_count(script, "dstgrid"), curves);

  const RunResult render = morvane("render m.zy --quiet");
  ASSERT_EQ(render.status, 0) << render.err;
  const Zy::Host::ImageFile a = read_image("my/a.png"), b = read_image("my/b.png");
  // The sum of the three channels, from 0 to 3 for values in 0..1. It is compared with other sums,
  // so it needs no division.
  const auto brightness = [](const Zy::Host::ImageFile& image, int x, int y) {
    const float* p = image.plane.pixel(x, y);
    return p[0] + p[1] + p[2];
  };
  for (const char* frame : {"renders/m.0001.png", "renders/m.0002.png", "renders/m.0003.png"}) {
    const Zy::Host::ImageFile image = read_image(frame);
    // The photographs are read below at the same x and y, so the rendered size has to match before
    // the loops start.
    ASSERT_EQ(image.width, 451);
    ASSERT_EQ(image.height, 300);
    // In a margin of three pixels along the edge, no pixel is mostly black
    // from outside the photographs: none is darker than 0.4 times the darker
    // of the two photographs there (without the border curve about 50 are,
    // in the middle frame).
    int dark = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        // Skips the inside: at width 451, columns 0 to 2 and 448 to 450 remain on every row, and
        // the rows at top and bottom likewise.
        if (x >= 3 && y >= 3 && x < image.width - 3 && y < image.height - 3) continue;
        // The comparison adds 1 for a dark pixel. With photographs at 1.5 and 1.0 the limit is
        // 0.4, so parts that are dark in the pictures themselves pass, and where one of them is
        // fully black nothing counts.
        dark += brightness(image, x, y) < 0.4f * std::min(brightness(a, x, y), brightness(b, x, y));
      }
    EXPECT_EQ(dark, 0) << frame;
  }
}

TEST_F(MorvaneNew, SuggestAddsPairsToAScriptsNode) {
  write_pair();
  // Made without --suggest, so the node starts with the border curve alone.
  ASSERT_EQ(morvane("new my/a.png my/b.png -o m.zy").status, 0);
  const RunResult run = morvane("suggest m.zy --node Morph --max-pairs 30 --save s.zy");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Suggested "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Saved s.zy."), std::string::npos) << run.out;
  const std::string saved = read_file("s.zy");
  const int curves = curve_count(saved, "srcgrid");
  EXPECT_GT(curves, 5);
  // At most the 30 pairs allowed by --max-pairs, plus the border curve that was there before.
  EXPECT_LE(curves, 31);
  EXPECT_EQ(curve_count(saved, "dstgrid"), curves);
  EXPECT_EQ(morvane("script s.zy").out, saved);
  // The result was saved as s.zy, so the script it was read from must not have gained any
  // suggestions.
  EXPECT_EQ(read_file("m.zy").find("Suggested"), std::string::npos);

  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"suggest m.zy --node Nope --save t.zy", "The script m.zy has no node named \"Nope\"."},
      {"suggest m.zy --node Out --save t.zy", "The node Out is a Write node, not a Morvane node"},
      {"suggest missing.zy --node Morph --save t.zy", "missing.zy"},
  };
  for (const Case& c : cases) {
    const RunResult refused = morvane(c.args);
    EXPECT_EQ(refused.status, 1) << c.args;
    EXPECT_NE(refused.err.find(c.says), std::string::npos) << c.args << "\n" << refused.err;
    // All rows ask for t.zy, so one path shows whether any refused run saved something.
    EXPECT_FALSE(std::filesystem::exists(path("t.zy"))) << c.args;
  }
}

}  // namespace
}  // namespace morvane_test
