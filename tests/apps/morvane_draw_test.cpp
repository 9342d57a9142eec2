// SPDX-License-Identifier: Apache-2.0
// `morvane draw` end to end on the bundled example: the picture's size and
// pixels against the image, selected points, and viewer events that edit
// the curves and save the script, or fail naming their line and write
// nothing.
#include <gmock/gmock.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "program_runner.h"

namespace morvane_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
const std::string kExample = MORVANE_EXAMPLES "/morph.zy";

class DrawTest : public ProgramTest {
 protected:
  // Draws the example to view.png after `events`, with `settings` (more
  // options), and saves the edited script as edited.zy.
  RunResult draw_events(const std::string& events, const std::string& settings) const {
    write_file("events.txt", events);
    return morvane("draw '" + kExample + "' -o view.png --events events.txt --save edited.zy" +
                   settings);
  }
};

// The frames of a curve knob's keyshapes, as its text lists them.
std::vector<std::string> key_frames(const std::string& knob) {
  std::vector<std::string> frames;
  std::istringstream lines(knob);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 9 && line.rfind("      ", 0) == 0 &&
        (std::isdigit(static_cast<unsigned char>(line[6])) || line[6] == '-') &&
        line.compare(line.size() - 3, 3, "  {") == 0 && line.find(' ', 6) == line.size() - 3)
      frames.push_back(line.substr(6, line.size() - 9));
  return frames;
}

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

// Shown as "src", where the source curves have their handles.
const std::string kShowSource = " --set Morph.showwhat=src";

TEST_F(DrawTest, SelectedPointsAreFilledInTheirKnobsColour) {
  const std::array<float, 3> source_colour{1.0f, 170.0f / 255.0f, 170.0f / 255.0f};
  RunResult run = morvane("draw '" + kExample + "' -o plain.png" + kShowSource);
  ASSERT_EQ(run.status, 0) << run.err;
  run = morvane("draw '" + kExample + "' -o selected.png --select srcgrid:0.0,srcgrid:1.2" +
                kShowSource);
  ASSERT_EQ(run.status, 0) << run.err;
  // Point 0 of curve 0 at (80.5, 156.5), point 2 of curve 1 at (143.5, 132.5);
  // the picture holds what the display shows, the knob's colour as it is.
  EXPECT_NE(rgb(read_image("plain.png", "raw"), 81, 157), source_colour) << "an outline only";
  EXPECT_EQ(rgb(read_image("selected.png", "raw"), 81, 157), source_colour);
  // The edge of the second one's square: its short tangents' white end
  // markers cover the middle.
  EXPECT_EQ(rgb(read_image("selected.png", "raw"), 146, 132), source_colour);

  // Points the node does not show fail the command (malformed ones are usage
  // errors, before anything is loaded).
  for (const char* wrong : {"srcgrid:9.0", "srcgrid:0.99", "nosuch:0.0"}) {
    run = morvane("draw '" + kExample + "' -o wrong.png --select " + wrong + kShowSource);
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
  const RunResult run = morvane("draw '" + kExample +
                                "' -o view.png --events drag.txt --save edited.zy" + kShowSource);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string saved = read_file("edited.zy");
  const std::string srcgrid = saved_knob_text(saved, "srcgrid");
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
  RunResult run = morvane("draw '" + kExample +
                          "' -o view.png --events menu_first.txt --save edited.zy" + kShowSource);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string saved = read_file("edited.zy");
  EXPECT_THAT(saved, Not(HasSubstr("80.5 156.5"))) << "the source curve is gone";
  EXPECT_THAT(saved, Not(HasSubstr("40.5 159.5"))) << "and its destination partner";
  EXPECT_THAT(saved, HasSubstr("108.5 136.5")) << "the next curve stays";

  run = morvane("draw '" + kExample + "' -o view.png --events delete.txt --save late.zy" +
                kShowSource);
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

// Events a viewer cannot take stop the command at their line, and nothing
// is drawn or saved.
TEST_F(DrawTest, EventsThatDoNotFitAreRefusedAtTheirLine) {
  const struct {
    const char* what;
    std::string events;
    std::string message;
    std::string args = "";
  } cases[] = {
      {"a drag beyond a float", "press 80.5 156.5\ndrag 1e308 150.5\nrelease 1e308 150.5\n",
       "edit.txt:2: expected X as a position within 3.40282e+38 pixels either way, not "
       "\"1e308\"\n"},
      {"handle text beyond a float", "text 1e300 156.5 :zarn:values: 2 1 2\n",
       "edit.txt:1: expected X as a position within 3.40282e+38 pixels either way, not "
       "\"1e300\"\n"},
      {"a position the zoom takes beyond a float", "press 3.4e38 0\n",
       "edit.txt:1: the position is beyond what the viewer can show at this zoom\n", " --zoom 2"},
      {"a menu item the menu lacks", "menu 99\npress 80.5 156.5 right\nrelease 80.5 156.5\n",
       "edit.txt:1: the menu that opened has no item 99; its items are 1 (delete point), 2 (delete "
       "curve), 3 (open/close curve), and 0 dismisses it\n",
       kShowSource},
      {"a negative menu item", "menu -1\npress 80.5 156.5 right\n",
       "edit.txt:1: the menu item id -1 is below 0; menu items count from 1, and 0 dismisses the "
       "menu\n",
       kShowSource},
      {"a long word of control bytes", "press 1 2 " + std::string(70, '\x1b') + "\n",
       "edit.txt:1: unknown modifier \"" +
           [] {
             std::string escaped;
             for (int i = 0; i < 60; ++i) escaped += "\\x1b";
             return escaped;
           }() +
           "...\"; modifiers are shift, ctrl and alt joined by +\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("edit.txt", c.events);
    const RunResult run =
        morvane("draw '" + kExample + "' -o view.png --events edit.txt --save edited.zy" + c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "morvane: " + c.message);
    EXPECT_THAT(files(), ::testing::ElementsAre("edit.txt"));
  }
}

// Handle text that a float cannot hold leaves the point where it was, with
// a warning naming the knob, the point and the value; the script is saved
// without a number it could not read back.
TEST_F(DrawTest, HandleTextBeyondAFloatLeavesThePointAndWarns) {
  write_file("text.txt", "text 80.5 156.5 :zarn:values: 2 1e300 1e300\n");
  const RunResult run = morvane("draw '" + kExample +
                                "' -o view.png --events text.txt --save edited.zy" + kShowSource);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "morvane: warning: Node Morph: The text handed to point 0 of curve 0 of srcgrid asks "
            "for 1e+300, beyond the positions a float holds (3.40282e+38 either way); the point "
            "was left where it is.\n");
  const std::string saved = read_file("edited.zy");
  EXPECT_THAT(saved, HasSubstr("80.5 156.5 0.666667 19 -0.666667 -19 0"));
  EXPECT_THAT(saved, Not(HasSubstr("nan")));
  EXPECT_THAT(saved, Not(HasSubstr("inf")));
  const RunResult again = morvane("script edited.zy");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, saved);
}

// "key Delete" over a point does what the Delete key does in the window:
// the menu's "delete point", in both knobs.
TEST_F(DrawTest, TheDeleteKeyDeletesThePointUnderThePointer) {
  write_file("key.txt", "press 125.5 141.5\nrelease 125.5 141.5\nkey Delete\n");
  write_file("menu.txt", "menu 1\npress 125.5 141.5 right\nrelease 125.5 141.5\n");
  RunResult run =
      morvane("draw '" + kExample + "' -o key.png --events key.txt --save key.zy" + kShowSource);
  ASSERT_EQ(run.status, 0) << run.err;
  run =
      morvane("draw '" + kExample + "' -o menu.png --events menu.txt --save menu.zy" + kShowSource);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string saved = read_file("key.zy");
  EXPECT_THAT(saved, Not(HasSubstr("125.5 141.5"))) << "the source point is gone";
  EXPECT_THAT(saved, HasSubstr("108.5 136.5")) << "its curve's other points stay";
  EXPECT_EQ(saved, read_file("menu.zy"));
  EXPECT_NE(saved, read_file(kExample));
}

// The border curve's points have no tangents. With two of them selected and
// the pointer on one, an arrow key moves both points; it does not grow a
// tangent out of the one under the pointer. (The example shows the
// destination set alone, as the window does, so its border takes the
// clicks.)
TEST_F(DrawTest, ANudgeMovesPointsWithoutTangents) {
  write_file("nudge.txt",
             "press 0 0\nrelease 0 0\n"
             "press 300 0 shift\nrelease 300 0 shift\n"
             "key Up\n");
  const RunResult run =
      morvane("draw '" + kExample + "' -o view.png --events nudge.txt --save nudged.zy");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string saved = read_file("nudged.zy");
  const std::string dstgrid = saved_knob_text(saved, "dstgrid");
  // The current curves and the key at frame 1 (autokey) both hold the move,
  // the key at frame 24 does not.
  const auto count = [&dstgrid](const std::string& line) {
    size_t n = 0;
    for (size_t at = dstgrid.find(line); at != std::string::npos; at = dstgrid.find(line, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count(" 0 1 0 0 0 0 0\n"), 2u) << dstgrid;
  EXPECT_EQ(count(" 300 1 0 0 0 0 0\n"), 2u);
  EXPECT_EQ(count(" 0 0 0 0 0 0 0\n"), 1u);
  EXPECT_EQ(count(" 300 0 0 0 0 0 0\n"), 1u) << "no tangent grew";
}

// A small script of its own beside its images: a still and a numbered
// sequence of three frames, both read by a Morvane node.
class DrawFilesTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    write_coded_image("images/still.exr", 24, 16);
    for (int n = 1; n <= 3; ++n)
      write_coded_image("images/seq.000" + std::to_string(n) + ".exr", 24, 16,
                        static_cast<float>(n) / 8);
    write_file("shot.zy",
               "Root { first_frame 1 last_frame 3 }\n"
               "Read { name Still file images/still.exr }\n"
               "Read { name Seq file images/seq.####.exr }\n"
               "Morvane { name M inputs {Still Seq} }\n");
    write_file("edit.txt", "press 5 5\nrelease 5 5\n");
    std::filesystem::create_symlink("images/still.exr", path("link.exr"));
    before_ = contents();
  }

  // Every file of the folder with its bytes.
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> all;
    for (const std::string& name : files()) all[name] = read_file(name);
    return all;
  }
  void expect_untouched() const {
    const auto now = contents();
    for (const auto& [name, bytes] : now) {
      const auto before = before_.find(name);
      EXPECT_TRUE(before != before_.end()) << name << " was made";
      if (before != before_.end()) {
        EXPECT_TRUE(bytes == before->second) << name << " changed";
      }
    }
    EXPECT_EQ(now.size(), before_.size()) << "a file is gone";
  }

  std::map<std::string, std::string> before_;
};

// The picture and the saved script never go over a file the script reads
// (compared as real paths, and a sequence at every frame of its pattern),
// the events file, or each other; each is refused before anything is drawn.
TEST_F(DrawFilesTest, NothingItReadsOrWritesTwiceIsWrittenOver) {
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"-o images/still.exr",
       "--output images/still.exr is the image that node Still reads: draw the picture to a file "
       "of its own."},
      {"-o images/../images/./still.exr",
       "--output images/../images/./still.exr is the image that node Still reads: draw the "
       "picture to a file of its own."},
      {"-o link.exr",
       "--output link.exr is the image that node Still reads: draw the picture to a file of its "
       "own."},
      {"-o images/seq.0001.exr",
       "--output images/seq.0001.exr is frame 1 of the sequence images/seq.####.exr that node Seq "
       "reads: draw the picture to a file of its own."},
      {"-o images/seq.0003.exr",
       "--output images/seq.0003.exr is frame 3 of the sequence images/seq.####.exr that node Seq "
       "reads: draw the picture to a file of its own."},
      {"-o images/seq.0250.exr",
       "--output images/seq.0250.exr is frame 250 of the sequence images/seq.####.exr that node "
       "Seq reads: draw the picture to a file of its own."},
      {"-o v.png --save images/still.exr",
       "--save images/still.exr is the image that node Still reads: save the script to a file of "
       "its own, or over the script itself."},
      {"-o v.png --save images/seq.0002.exr",
       "--save images/seq.0002.exr is frame 2 of the sequence images/seq.####.exr that node Seq "
       "reads: save the script to a file of its own, or over the script itself."},
      {"-o v.png --save v.png",
       "--save v.png and --output v.png name the same file: give each a file of its own."},
      {"-o v.png --save ./images/../v.png",
       "--save ./images/../v.png and --output v.png name the same file: give each a file of its "
       "own."},
      {"-o v.png --events edit.txt --save edit.txt",
       "--save edit.txt is the events file: save the script to a file of its own, or over the "
       "script itself."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult run = morvane(std::string("draw shot.zy ") + c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "morvane: " + std::string(c.message) + "\n");
    expect_untouched();
  }
  // Names that only look alike are other files; the script itself may be
  // saved over.
  for (const char* args : {"-o images/seq.00011.exr", "-o images/seq.1.exr",
                           "-o images/still.exr.exr", "-o v.png --save shot.zy"}) {
    SCOPED_TRACE(args);
    const RunResult run = morvane(std::string("draw shot.zy ") + args);
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

// The script is saved after the picture is drawn: a draw that fails (here
// at a frame whose image is missing, in a mode that shows it) saves
// nothing.
TEST_F(DrawFilesTest, AFailedDrawSavesNothing) {
  write_file("edit.txt", "press 5 5\nrelease 5 5\nframe 4\n");
  before_ = contents();
  const RunResult run =
      morvane("draw shot.zy -o v.png --events edit.txt --save edited.zy --set M.showwhat=dst");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("seq.0004.exr"));
  expect_untouched();
}

// A picture too big for the memory the process may take is refused with
// its size before anything is drawn, here under a data size limit that a
// draw at zoom 1 fits in.
TEST_F(DrawFilesTest, APictureTooBigForMemoryIsRefusedWithItsSize) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than any data size limit allows";
#endif
  const long limit = 1500000;  // kilobytes: 1.4 GB
  RunResult run = morvane_with_data_limit("draw '" + kExample + "' -o one.png", limit);
  ASSERT_EQ(run.status, 0) << run.err;
  run = morvane_with_data_limit("draw '" + kExample + "' -o big.png --zoom 54", limit);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err,
              ::testing::MatchesRegex(
                  "morvane: The picture of Morph at zoom 54 would be 16200 x 10800 "
                  "pixels and need 6\\.5 GB of memory to draw, and this process may "
                  "take [01]\\.[0-9] GB more under its data size limit \\(ulimit -d\\)\\.\n"));
  EXPECT_THAT(files(), Not(::testing::Contains("big.png")));
}

// What the window shows, `morvane draw` shows and edits: the node's panel
// is open, so the "show" mode hides a curve set (not drawn, its points
// take no press) and "autokey" off sets no key.
TEST_F(DrawTest, TheShowModeHidesACurveSetAsInTheWindow) {
  // Point 0 of the first destination curve, dragged.
  const std::string drag = "press 40.5 159.5\ndrag 50.5 150.5\nrelease 50.5 150.5\n";
  const std::array<float, 3> destination_colour{170.0f / 255.0f, 170.0f / 255.0f, 1.0f};
  for (const bool both : {false, true}) {
    SCOPED_TRACE(both ? "both curve sets shown" : "the source set shown alone");
    const RunResult run = draw_events(
        drag, std::string(" --set Morph.showwhat=src --set Morph.showboth=") + (both ? "1" : "0"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string dstgrid = saved_knob_text(read_file("edited.zy"), "dstgrid");
    ASSERT_FALSE(dstgrid.empty());
    // The current curves' first point (the keyshapes follow them).
    EXPECT_THAT(dstgrid, HasSubstr(std::string("1 7 0 0\n        ") +
                                   (both ? "50.5 150.5 " : "40.5 159.5 ")));
    // Where the dragged point is then, and its curve from there on.
    const Zy::Host::ImageFile picture = read_image("view.png", "raw");
    EXPECT_EQ(rgb(picture, both ? 50 : 40, both ? 150 : 159) == destination_colour, both);
  }
}

TEST_F(DrawTest, AutokeyOffSetsNoKey) {
  // At frame 12, between the destination keys at 1 and 24.
  const std::string drag = "frame 12\npress 40.5 159.5\ndrag 44 156\nrelease 44 156\n";
  for (const bool autokey : {true, false}) {
    SCOPED_TRACE(autokey ? "autokey on" : "autokey off");
    const RunResult run =
        draw_events(drag, std::string(" --set Morph.showwhat=dst --set Morph.autokey=") +
                              (autokey ? "1" : "0"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(key_frames(saved_knob_text(read_file("edited.zy"), "dstgrid")),
              autokey ? std::vector<std::string>({"1", "12", "24"})
                      : std::vector<std::string>({"1", "24"}));
  }
}

// With both sets shown, Ctrl+Alt+click adds a point to the start of the
// selected curve, whichever set holds the selection (each set registers a
// handle that takes a press anywhere; the other one would start a curve).
// The point is added to that curve in both sets, and the press's drag
// moves it in the set that holds the selection.
TEST_F(DrawTest, CtrlAltClickAppendsToTheSelectedCurveOfEitherSet) {
  const struct {
    const char* selected;  // the set holding the selection
    const char* other;
    const char* point;  // a point of its curve 2 (index 1)
  } cases[] = {{"srcgrid", "dstgrid", "125.5 141.5"}, {"dstgrid", "srcgrid", "115.5 139.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("selected in ") + c.selected);
    const RunResult run = draw_events(std::string("press ") + c.point + "\nrelease " + c.point +
                                          "\npress 150 180 ctrl+alt\ndrag 155 185 ctrl+alt\n"
                                          "release 155 185 ctrl+alt\n",
                                      " --set Morph.showwhat=src --set Morph.showboth=true");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string saved = read_file("edited.zy");
    const std::string selected = saved_knob_text(saved, c.selected),
                      other = saved_knob_text(saved, c.other);
    EXPECT_THAT(selected, HasSubstr("1 5 1 0\n        155 185 "));
    EXPECT_THAT(other, HasSubstr("1 5 1 0\n        150 180 "));
    EXPECT_THAT(selected, HasSubstr("2 7 6 0")) << "no new curve";
  }
}

// An edit of the selected points made while the transform jack stands is
// kept by the next jack drag, which moves the points from where the edit
// left them: the left source eye is box-selected (its jack stands at
// (126, 135)), edited, then its jack's centre (around the edited points) is
// dragged ten pixels down.
TEST_F(DrawTest, AnEditWhileTheJackStandsIsKeptByTheNextJackDrag) {
  const std::string select_eye = "press 100 146\ndrag 150 124\nrelease 150 124\n";
  const struct {
    const char* what;
    std::string edit;
    const char* jack_centre;  // after the edit
    const char* below;        // ten pixels below it
    std::vector<const char*> saved;
  } cases[] = {
      {"a Shift nudge to the right",
       "key Right shift\n",
       "136 135",
       "136 125",
       {"118.5 126.5 ", "135.5 131.5 ", "153.5 122.5 ", "135.5 118.5 "}},
      {"text handed to a point",
       "text 108.5 136.5 :zarn:values: 2 100.5 136.5\n",
       "122 135",
       "122 125",
       {"100.5 126.5 ", "125.5 131.5 ", "143.5 122.5 "}},
      // The outgoing tangent of (143.5, 132.5) made longer.
      {"a tangent drag",
       "press 143.5 130.3\ndrag 143.5 120.5\nrelease 143.5 120.5\n",
       "126 135",
       "126 125",
       {"143.5 122.5 ", " 2.16667 0 -12 0\n", "108.5 126.5 "}},
      {"a point drag, then the eye selected again",
       "press 108.5 136.5\ndrag 104.5 136.5\nrelease 104.5 136.5\n" + select_eye,
       "124 135",
       "124 125",
       {"104.5 126.5 ", "143.5 122.5 "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string events = select_eye + c.edit + "press " + c.jack_centre + "\ndrag " +
                               c.below + "\nrelease " + c.below + "\n";
    const RunResult run = draw_events(events, kShowSource);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string srcgrid = saved_knob_text(read_file("edited.zy"), "srcgrid");
    for (const char* point : c.saved) EXPECT_THAT(srcgrid, HasSubstr(point)) << events;
  }
}

// The number of curves a curve knob's text holds now (the count after the
// format's version and its points' count).
std::string curve_count(const std::string& knob) {
  std::istringstream words(knob.substr(std::min(knob.size(), knob.find('\n') + 1)));
  std::string version, points, count;
  words >> version >> points >> count;
  return count;
}

// The panel's "clear all curves" and "pin the border" change both curve
// sets, current curves and every keyshape, as one undo step; one that has
// nothing to change says so and records no step. The example's last curve
// is the border: deleted through the context menu (in both sets, with its
// keyshapes), the pin puts it back as it was.
TEST_F(DrawTest, PanelCurveSetCommandsAreOneUndoStepEach) {
  const std::string example = morvane("script '" + kExample + "'").out;
  const struct {
    const char* events;
    const char* said;    // on the standard error stream
    const char* curves;  // in each set afterwards, or "" for the example's knobs
    bool keys;           // the destination keyshapes at 1 and 24 are left
  } cases[] = {
      {"panel clear all curves\n",
       "morvane: Cleared all curves of Morph: 6 source and 6 destination curves, and their keys.\n",
       "0", false},
      {"panel clear all curves\nundo\n", "", "", true},
      {"panel clear all curves\nundo\nredo\n", "", "0", false},
      {"panel clear all curves\npanel pin the border\n",
       "morvane: Pinned the border of 300 x 200 in both curve sets of Morph and every keyshape.\n",
       "1", false},
      {"panel clear all curves\npanel pin the border\nundo\n", "", "0", false},
      {"panel pin the border\n",
       "morvane: Both curve sets of Morph hold the border of 300 x 200 already.\n", "", true},
      {"menu 2\npress 1 1 right\nrelease 1 1\npanel pin the border\n",
       "morvane: Pinned the border of 300 x 200 in both curve sets of Morph and every keyshape.\n",
       "", true},
      {"menu 2\npress 1 1 right\nrelease 1 1\npanel pin the border\nundo\n", "", "5", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    const RunResult run = draw_events(c.events, "");
    ASSERT_EQ(run.status, 0) << run.err;
    if (*c.said) {
      EXPECT_THAT(run.err, HasSubstr(c.said));
    }
    const std::string saved = read_file("edited.zy");
    for (const char* knob : {"srcgrid", "dstgrid"}) {
      SCOPED_TRACE(knob);
      const std::string text = saved_knob_text(saved, knob);
      if (!*c.curves) {
        EXPECT_EQ(text, saved_knob_text(example, knob));
        continue;
      }
      EXPECT_EQ(curve_count(text), c.curves);
      EXPECT_EQ(key_frames(text), c.keys && std::string(knob) == "dstgrid"
                                      ? std::vector<std::string>({"1", "24"})
                                      : std::vector<std::string>());
    }
  }
}

TEST_F(DrawTest, APanelCommandThatCannotRunIsRefusedAtItsLine) {
  write_file("gradient.zy",
             "Gradient { name G width 32 height 24 }\n"
             "Morvane { name M inputs {G G} }\n"
             "Write { name W inputs {M} file out.png }\n");
  const struct {
    const char* events;
    const char* node;
    const char* message;
  } cases[] = {
      {"panel clear all curves\n", "G",
       "events.txt:1: \"clear all curves\" is a button of Morvane nodes, and the node shown is a "
       "Gradient node.\n"},
      {"panel clear every curve\n", "M",
       "events.txt:1: no panel command is called \"clear every curve\"; the commands are \"track "
       "forward\", \"track backward\", \"track between keys\", \"clear all curves\", \"pin the "
       "border\", \"suggest curves\".\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    write_file("events.txt", c.events);
    const RunResult run = morvane(std::string("draw gradient.zy -o view.png --events events.txt "
                                              "--save edited.zy --node ") +
                                  c.node);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("morvane: ") + c.message);
    EXPECT_FALSE(std::filesystem::exists(path("edited.zy")));
    EXPECT_FALSE(std::filesystem::exists(path("view.png")));
  }
}

// An edit that sets a destination key while another key still holds the
// curve it changed as it was (the outline is the same at both of the
// example's keys), or curves of another structure, is said once; an edit
// of a curve the keys hold apart (the eyes widen towards frame 24), or one
// that sets no key, says nothing.
TEST_F(DrawTest, AnEditLeavingKeysWithTheOldCurvesSaysSoOnce) {
  const std::string outline = "press 40.5 159.5\ndrag 44 156\nrelease 44 156\n";
  const std::string eye = "press 92.5 131.5\ndrag 95 130\nrelease 95 130\n";
  const std::string said_24 =
      "morvane: the key at 24 still holds the old curves: clear it or set it\n";
  const struct {
    std::string events;
    std::string settings;
    std::string said;  // the whole standard error stream
  } cases[] = {
      {outline, "", said_24},
      {outline + outline + "key Right\n", "", said_24},
      {"frame 12\n" + outline, "",
       "morvane: keys at 1, 24 still hold the old curves: clear them or set them\n"},
      {eye, "", ""},
      {outline, " --set Morph.autokey=0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events + c.settings);
    const RunResult run = draw_events(c.events, c.settings);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.said);
  }
}

}  // namespace
}  // namespace morvane_test
