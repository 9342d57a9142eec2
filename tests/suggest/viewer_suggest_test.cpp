// SPDX-License-Identifier: Apache-2.0
// The viewer's "suggest curves" button through a "panel suggest curves" line
// of `morvane draw --events`: it saves the pairs `morvane suggest` saves for
// the same frame and options, an undo takes them all back, a pair of images with nothing
// in common says so and changes nothing, and a draw loads the suggestions'
// library only when it suggests.
#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>

#include "known_warps.h"
#include "loaded_libraries.h"
#include "program_runner.h"

namespace morvane_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class ViewerSuggest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The cat, its copy under a known smooth warp, and noise of its size.
    const cv::Mat cat = save_cat_and_warped_copy(path("a.png"), path("b.png"));
    save_picture(noise(cat.cols, cat.rows, 3, 7), path("noise.png"));
    ASSERT_EQ(morvane("new a.png b.png -o shot.zy --frames 1-3").status, 0);
    ASSERT_EQ(morvane("new a.png noise.png -o noise.zy --frames 1-3").status, 0);
  }
  // draw of `script` with `events`, saved as viewer.zy.
  RunResult draw(const std::string& script, const std::string& events,
                 const std::string& environment = "") {
    write_file("events.txt", events);
    return morvane("draw " + script + " -o view.png --events events.txt --save viewer.zy",
                   environment);
  }
  std::string saved(const std::string& script, const std::string& knob) const {
    return saved_knob_text(read_file(script), knob);
  }
};

// The button at frame 2 against `morvane suggest --frame 2` of the same
// script, with the command line's options as the panel's choices: the same
// pairs in both knobs, said on the standard error stream.
TEST_F(ViewerSuggest, TheButtonAddsThePairsMorvaneSuggestAdds) {
  std::string by_default;
  for (const std::string options : {"", " --max-pairs 5"}) {
    SCOPED_TRACE(options);
    const RunResult viewer = draw("shot.zy", "frame 2\npanel suggest curves" + options + "\n");
    ASSERT_EQ(viewer.status, 0) << viewer.err;
    const RunResult command =
        morvane("suggest shot.zy --node Morph --frame 2 --save command.zy" + options);
    ASSERT_EQ(command.status, 0) << command.err;
    EXPECT_THAT(viewer.err, HasSubstr("morvane: Suggested "));
    for (const char* knob : {"srcgrid", "dstgrid"}) {
      SCOPED_TRACE(knob);
      EXPECT_EQ(saved("viewer.zy", knob), saved("command.zy", knob));
      EXPECT_NE(saved("viewer.zy", knob), saved("shot.zy", knob)) << "nothing was suggested";
    }
    if (options.empty())
      by_default = saved("viewer.zy", "srcgrid");
    else
      EXPECT_NE(saved("viewer.zy", "srcgrid"), by_default) << "the choice changed nothing";
  }
}

// Options that `morvane suggest` would not take: the line is refused with
// what the button takes, and nothing is saved.
TEST_F(ViewerSuggest, OptionsTheCommandLineWouldRefuseAreRefused) {
  const std::string takes =
      "morvane: events.txt:1: \"suggest curves\" takes --faces and --max-pairs N (1 to 2000), ";
  const struct {
    const char* options;
    const char* why;
  } cases[] = {
      {" --fast", "not \"--fast\"."},
      {" --max-pairs 0", "not --max-pairs 0."},
      {" --max-pairs 2001", "not --max-pairs 2001."},
      {" --max-pairs 5x", "not --max-pairs 5x."},
      {" --max-pairs", "and --max-pairs is given no number."},
      {" --faces --max-pairs 9 --faces", "each once, not --faces twice."},
      {"s", nullptr},  // another label
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    std::filesystem::remove(path("viewer.zy"));
    const RunResult run = draw("shot.zy", std::string("panel suggest curves") + c.options + "\n");
    EXPECT_EQ(run.status, 1);
    if (c.why)
      EXPECT_EQ(run.err, takes + c.why + "\n");
    else
      EXPECT_THAT(run.err, HasSubstr("no panel command is called \"suggest curvess\""));
    EXPECT_FALSE(std::filesystem::exists(path("viewer.zy")));
  }
}

// "faces" where dlib's model is not installed: the command's own sentence,
// on the events line, and nothing saved.
TEST_F(ViewerSuggest, FacesWithoutTheModelSayWhatToInstallAsTheCommandDoes) {
  const std::string no_model = "MORVANE_FACE_MODEL=" + path("no-model.dat");
  const RunResult command =
      morvane("suggest shot.zy --node Morph --faces --save command.zy", no_model);
  ASSERT_EQ(command.status, 1);
  ASSERT_THAT(command.err, HasSubstr("apt-get install libdlib-"));
  const RunResult viewer = draw("shot.zy", "panel suggest curves --faces\n", no_model);
  EXPECT_EQ(viewer.status, 1);
  EXPECT_EQ(viewer.err, "morvane: events.txt:1: " + command.err.substr(strlen("morvane: ")));
  EXPECT_FALSE(std::filesystem::exists(path("viewer.zy")));
}

// One undo takes both knobs back; a redo brings the pairs again.
TEST_F(ViewerSuggest, AnUndoTakesTheWholeSuggestionBack) {
  const RunResult run = draw("shot.zy", "frame 2\npanel suggest curves\nundo\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string script = morvane("script shot.zy").out;
  for (const char* knob : {"srcgrid", "dstgrid"})
    EXPECT_EQ(saved("viewer.zy", knob), saved_knob_text(script, knob)) << knob;
  const RunResult again = draw("shot.zy", "frame 2\npanel suggest curves\nundo\nredo\n");
  ASSERT_EQ(again.status, 0) << again.err;
  const RunResult command = morvane("suggest shot.zy --node Morph --frame 2 --save command.zy");
  ASSERT_EQ(command.status, 0) << command.err;
  for (const char* knob : {"srcgrid", "dstgrid"})
    EXPECT_EQ(saved("viewer.zy", knob), saved("command.zy", knob)) << knob;
}

// Noise against a photograph: the suggestion's own sentence about finding
// nothing, and no undo step (so an undo has nothing to take back).
TEST_F(ViewerSuggest, NothingInCommonSaysSoAndChangesNothing) {
  const RunResult command = morvane("suggest noise.zy --node Morph --save command.zy");
  ASSERT_EQ(command.status, 0) << command.err;
  const std::string sentence = command.out.substr(0, command.out.find(" Saved "));
  EXPECT_THAT(sentence, Not(HasSubstr("Suggested")));
  const RunResult run = draw("noise.zy", "panel suggest curves\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "morvane: " + sentence + "\n");
  const std::string script = morvane("script noise.zy").out;
  for (const char* knob : {"srcgrid", "dstgrid"})
    EXPECT_EQ(saved("viewer.zy", knob), saved_knob_text(script, knob)) << knob;
  const RunResult undo = draw("noise.zy", "panel suggest curves\nundo\n");
  EXPECT_EQ(undo.status, 1);
  EXPECT_THAT(undo.err, HasSubstr("events.txt:2: there is nothing to undo"));
}

// The viewer commands load the suggestions' library, and OpenCV's feature
// libraries with it, only when the button is pressed.
TEST_F(ViewerSuggest, ADrawLoadsTheSuggestionsOnlyWhenItSuggests) {
  const struct {
    const char* events;
    bool suggests;
  } cases[] = {
      {"frame 2\n", false},
      {"panel clear all curves\nundo\n", false},
      {"panel suggest curves\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    const RunResult run = draw("shot.zy", c.events, "LD_DEBUG=files");
    ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
    const Loaded loaded = loaded_by(run.err);
    ASSERT_FALSE(matching(loaded, {"libmorvane_viewer_commands.so"}).empty());
    std::vector<std::string> suggestions;
    for (const std::string& file :
         matching(loaded, {"libmorvane_suggest_commands.so", "libopencv_features2d.so"}))
      suggestions.push_back(base_name(file));
    if (c.suggests) {
      EXPECT_THAT(suggestions, Contains("libmorvane_suggest_commands.so"));
      EXPECT_THAT(suggestions, Contains(::testing::StartsWith("libopencv_features2d.so")));
    } else {
      EXPECT_THAT(suggestions, IsEmpty());
    }
  }
}

}  // namespace
}  // namespace morvane_test
