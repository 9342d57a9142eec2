// SPDX-License-Identifier: Apache-2.0
// `morvane script`: a script as the host saves it, and saved again unchanged.
#include <gmock/gmock.h>

#include "program_runner.h"

namespace morvane_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using ScriptTest = ProgramTest;

const char* const kHandWritten = R"(# written by hand, loosely
Root {first_frame 1
  last_frame 24}
Read { name Face  file {faces/a face.png} }
Read { file b.png }
Morvane {
 name Morph inputs {Face Read1}
 srcgrid {2 1 1 0 { 1 1 0 0 { 1 2 0 0
   100 100 -16.6667 0 16.6667 0 0
   150 100 -16.6667 0 16.6667 0 0 } } { 1 1 0 0 0
   1 { 1 1 0 0 { 1 2 0 0
   100 100 -16.6667 0 16.6667 0 0
   150 120 -16.6667 0 16.6667 0 0 } } } }
 blend {keys 1 0 24 1}
 distortion {{keys 1 0 24 1} {keys 1 0 24 1}}
 showwhat blend
 curveres 9
}
Write { name Out inputs {Morph} file out/morph.####.png datatype uint16 }
)";

TEST_F(ScriptTest, SavedTextReadsBackToTheSameText) {
  write_file("hand.zy", kHandWritten);
  const RunResult first = morvane("script hand.zy");
  ASSERT_EQ(first.status, 0) << first.err;
  write_file("saved.zy", first.out);
  const RunResult second = morvane("script saved.zy");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, first.out);

  // What the host saves: names given to unnamed nodes, values that differ
  // from the defaults (showwhat blend is the default), animation as keys,
  // values with blanks in braces, the curve knob as its writer writes it
  // (its current curves are those of the key at the frame shown, 1).
  EXPECT_THAT(first.out, HasSubstr("Root {\n first_frame 1\n last_frame 24\n}\n"));
  EXPECT_THAT(first.out, HasSubstr("Read {\n name Face\n file {faces/a face.png}\n}\n"));
  EXPECT_THAT(first.out, HasSubstr("Read {\n name Read1\n file b.png\n}\n"));
  EXPECT_THAT(first.out, HasSubstr(" inputs {Face Read1}\n"));
  EXPECT_THAT(first.out, HasSubstr(" blend {keys 1 0 24 1}\n"));
  EXPECT_THAT(first.out, HasSubstr(" distortion {{keys 1 0 24 1} {keys 1 0 24 1}}\n"));
  EXPECT_THAT(first.out, HasSubstr(" curveres 9\n"));
  EXPECT_THAT(first.out, Not(HasSubstr("showwhat")));
  EXPECT_THAT(first.out, HasSubstr(" datatype uint16\n"));
  EXPECT_THAT(first.out, HasSubstr(" srcgrid  {\n"
                                   "    2 2 1 0  {\n"
                                   "      1 1 0 0 {\n"
                                   "        1 2 0 0\n"
                                   "        100 100 -16.6667 0 16.6667 0 0\n"
                                   "        150 120 -16.6667 0 16.6667 0 0\n"
                                   "      } \n"
                                   "    }  {\n"
                                   "      1 1 0 0 0 \n"
                                   "      1  {\n"
                                   "        1 1 0 0 {\n"
                                   "          1 2 0 0\n"
                                   "          100 100 -16.6667 0 16.6667 0 0\n"
                                   "          150 120 -16.6667 0 16.6667 0 0\n"
                                   "        }   \n"
                                   "    } \n"
                                   "    } \n"
                                   "  } \n"));
}

// Curves keep the six significant digits of their format; the host's own
// knobs save what reads back to the same value.
TEST_F(ScriptTest, SavedCurvesKeepSixSignificantDigitsAndHostKnobsTheirValue) {
  write_file("precise.zy", R"(Morvane {
 name M
 srcgrid {2 1 1 0 { 1 1 0 0 { 1 1 0 0
   8191.875 123456.7 0.1234567 0 0 0 0 } } { 1 0 0 0 0 } }
 blend 0.123456789
})");
  const RunResult first = morvane("script precise.zy");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_THAT(first.out, HasSubstr("\n        8191.88 123457 0.123457 0 0 0 0\n"));
  EXPECT_THAT(first.out, HasSubstr("\n blend 0.12345679\n"));
  write_file("saved.zy", first.out);
  const RunResult second = morvane("script saved.zy");
  EXPECT_EQ(second.out, first.out) << "what the first save rounded stays";
}

TEST_F(ScriptTest, SettingsAreSavedAndErrorsPrintNothing) {
  write_file("hand.zy", kHandWritten);
  RunResult run =
      morvane("script hand.zy --set Morph.showwhat=dstwarp --set 'Out.file=out/final %04d.exr'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr(" showwhat dstwarp\n"));
  EXPECT_THAT(run.out, HasSubstr(" file {out/final %04d.exr}\n"));

  run = morvane("script hand.zy --set Morph.nothing=1");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(
      run.err,
      "morvane: --set Morph.nothing=1: node Morph (class Morvane) has no knob named 'nothing'.\n");
}

}  // namespace
}  // namespace morvane_test
