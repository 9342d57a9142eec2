// SPDX-License-Identifier: Apache-2.0
// The suggestions' library calls that `morvane new` and `morvane suggest`
// run, as another program (the Python module) calls them: the script
// written and what to tell the user, the pairs added to a graph's node,
// and refusals that leave everything as it was.
#include <gmock/gmock.h>

#include <filesystem>

#include "Zy/Image/Error.h"
#include "curve_knob_edits.h"
#include "known_warps.h"
#include "new_command.h"
#include "program_runner.h"
#include "script_command.h"
#include "session.h"
#include "suggest_command.h"

namespace morvane_test {
namespace {

using ::testing::HasSubstr;

class SuggestLibrary : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    save_cat_and_warped_copy(path("a.png"), path("b.png"));
    request.source = path("a.png");
    request.destination = path("b.png");
    request.script = path("m.zy");
    request.frames = morvane::FrameRange{1, 12};
  }

  morvane::NewRequest request;
  morvane::Session session;
};

TEST_F(SuggestLibrary, ANewMorphIsWrittenWithWhatToSay) {
  request.suggest = true;
  const morvane::NewMorph made = morvane::write_new_morph(request);
  EXPECT_EQ(made.frames.first, 1);
  EXPECT_EQ(made.frames.last, 12);
  EXPECT_EQ(made.output, "renders/m.####.png");
  EXPECT_EQ(made.size_note, "");  // the two images are the same size
  EXPECT_THAT(made.suggestion, HasSubstr("Suggested "));
  ASSERT_GT(made.suggested_pairs, 10u);
  const auto graph = session.load(path("m.zy"), {});
  EXPECT_EQ(read_file("m.zy"), morvane::script_text(*graph));
  // The pairs and the pinned border, in both sets alike.
  Zy::Host::Node& morph = *graph->find("Morph");
  EXPECT_EQ(morvane::curve_knob_value(morph, "srcgrid").current.curves.size(),
            made.suggested_pairs + 1);
  EXPECT_EQ(morvane::curve_knob_value(morph, "dstgrid").current.curves.size(),
            made.suggested_pairs + 1);
}

TEST_F(SuggestLibrary, ANewMorphThatCannotBeMadeWritesNothing) {
  write_file("m.zy", "kept\n");
  try {
    morvane::write_new_morph(request);
    ADD_FAILURE() << "written over";
  } catch (const Zy::Image::Error& e) {
    EXPECT_THAT(e.what(), HasSubstr("exists already"));
  }
  request.force = true;
  request.destination = path("missing.png");
  EXPECT_THROW(morvane::write_new_morph(request), Zy::Image::Error);
  EXPECT_EQ(read_file("m.zy"), "kept\n");
}

TEST_F(SuggestLibrary, SuggestedPairsAreAddedToTheNodeAfterItsCurves) {
  morvane::write_new_morph(request);  // the border curve alone
  const auto graph = session.load(path("m.zy"), {});
  Zy::Host::Node& morph = *graph->find("Morph");
  const morvane::SuggestedPairs added = morvane::suggest_pairs(*graph, morph, 3.0, false, 150);
  EXPECT_EQ(added.first, 1u);
  EXPECT_GT(added.suggestion.source.curves.size(), 10u);
  EXPECT_EQ(morvane::curve_knob_value(morph, "dstgrid").current.curves.size(),
            1 + added.suggestion.source.curves.size());

  const std::string before = morvane::script_text(*graph);
  try {
    morvane::suggest_pairs(*graph, *graph->find("a"), 3.0, false, 150);
    ADD_FAILURE() << "a Read node took pairs";
  } catch (const Zy::Image::Error& e) {
    EXPECT_STREQ(e.what(), "The node a is a Read node, not a Morvane node with curves to add to.");
  }
  EXPECT_EQ(morvane::script_text(*graph), before);
}

}  // namespace
}  // namespace morvane_test
