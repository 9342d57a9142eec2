// SPDX-License-Identifier: Apache-2.0
// The curve knob's script text: the writer byte for byte, the reader's
// version rules, messages and effects, and its bounds on hostile text.
#include "curves/grid_script.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

#include "curve_builders.h"
#include "curves/keyshapes.h"

namespace Zarn::Morvane {
namespace {

using testing::same_curves;
using testing::tagged_set;

// Lines end in the blanks the writer leaves; each line is one literal.
const char* const kWorkedExample =
    " {\n"
    "    2 2 1 0  {\n"
    "      1 1 0 0 {\n"
    "        1 2 0 0\n"
    "        100 100 -16.6667 0 16.6667 0 0\n"
    "        150 100 -16.6667 0 16.6667 0 0\n"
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
    "  } ";

// The worked example's value without the outer braces (its first and last
// line), as the host hands it to the reader.
std::string worked_example_inner() {
  const std::string text = kWorkedExample;
  const size_t first = text.find('\n') + 1;
  const size_t last = text.rfind('\n');
  return text.substr(first, last - first);
}

StrokeSet two_point_curve(float second_y) {
  StrokeSet set;
  resize_curves(set, 1);
  const float t = 50.0f / 3.0f;
  set.curves[0].points.push_back({100, 100, -t, 0, t, 0, 0});
  set.curves[0].points.push_back({150, second_y, -t, 0, t, 0, 0});
  return set;
}

// A knob's script-visible members, with a reader that counts announcements
// and captures what it writes to the standard error stream.
struct Value {
  StrokeSet curves;
  KeyshapeTable keys;
  int mask_mode = 0;
  int announced = 0;
  std::string messages;

  bool read(std::string_view text) {
    ::testing::internal::CaptureStderr();
    const bool ok = read_grid_script(text, curves, keys, mask_mode, [this] { ++announced; });
    messages = ::testing::internal::GetCapturedStderr();
    return ok;
  }
  std::string write(bool braces) const {
    std::ostringstream out;
    write_grid_script(out, curves, keys, mask_mode, braces);
    return out.str();
  }
};

// A value that a text can visibly change or keep: two tagged curves, a key at
// 7 with one tagged curve, mask mode 2.
Value populated() {
  Value v;
  v.curves = tagged_set(0.0f, 2, 2);
  set_keyshape(v.keys, 7.0, tagged_set(700.0f, 1, 1));
  v.mask_mode = 2;
  return v;
}

void expect_keys_of_populated(const Value& v) {
  ASSERT_EQ(v.keys.size(), 1u);
  ASSERT_EQ(v.keys.count(7.0), 1u);
  EXPECT_TRUE(same_curves(*v.keys.at(7.0), tagged_set(700.0f, 1, 1)));
}

TEST(GridScriptWriter, WritesTheWorkedExampleByteForByte) {
  Value v;
  v.curves = two_point_curve(100.0f);
  set_keyshape(v.keys, 1.0, two_point_curve(120.0f));
  EXPECT_EQ(v.write(true), kWorkedExample);
  EXPECT_EQ(v.write(false), worked_example_inner());
}

TEST(GridScriptWriter, WritesEmptyValueAndEmptyKeyshape) {
  Value v;
  set_keyshape(v.keys, 2.5, StrokeSet());
  v.mask_mode = 1;
  EXPECT_EQ(v.write(false),
            "    2 0 0 1  {\n"
            "      1 0 0 0\n"
            "    }  {\n"
            "      1 1 0 0 0 \n"
            "      2.5  {\n"
            "        1 0 0 0  \n"
            "    } \n"
            "    } ");
}

TEST(GridScriptWriter, UsesTheStreamsCurrentNumberFormat) {
  Value v;
  set_keyshape(v.keys, 1234567.0, StrokeSet());
  EXPECT_NE(v.write(false).find("\n      1.23457e+06  {\n"), std::string::npos);

  std::ostringstream out;
  out.precision(10);
  write_grid_script(out, v.curves, v.keys, 0, false);
  EXPECT_NE(out.str().find("\n      1234567  {\n"), std::string::npos);
}

TEST(GridScriptReader, ReadsTheWorkedExampleBack) {
  Value v;
  ASSERT_TRUE(v.read(worked_example_inner()));
  EXPECT_EQ(v.messages, "");
  EXPECT_EQ(v.announced, 1);
  EXPECT_EQ(v.mask_mode, 0);
  const float t = 16.6667f;  // six significant digits of 50/3
  StrokeSet expected;
  resize_curves(expected, 1);
  expected.curves[0].points = {{100, 100, -t, 0, t, 0, 0}, {150, 100, -t, 0, t, 0, 0}};
  EXPECT_TRUE(same_curves(v.curves, expected));
  ASSERT_EQ(v.keys.size(), 1u);
  ASSERT_EQ(v.keys.count(1.0), 1u);
  expected.curves[0].points[1].y = 120;
  EXPECT_TRUE(same_curves(*v.keys.at(1.0), expected));
  // Written again it is the same text.
  EXPECT_EQ(v.write(false), worked_example_inner());
}

TEST(GridScriptReader, RoundTripsFlagsWordsAndSixDigitCoordinates) {
  Value v;
  v.curves = tagged_set(0.125f, 3, 2);
  v.curves.curves[1].flags = kStrokeClosed | 0x40;
  v.curves.curves[2].points[1].flags = -5;
  v.curves.curves[0].points[0].x = 1.0f / 3.0f;
  set_keyshape(v.keys, -2.25, tagged_set(9.5f, 3, 2));
  set_keyshape(v.keys, 1e-7, tagged_set(-9.5f, 3, 2));
  v.mask_mode = 2;
  const std::string text = v.write(false);

  Value back;
  ASSERT_TRUE(back.read(text));
  EXPECT_EQ(back.mask_mode, 2);
  StrokeSet expected = v.curves;
  expected.curves[0].points[0].x = static_cast<float>(0.333333);
  EXPECT_TRUE(same_curves(back.curves, expected));
  ASSERT_EQ(back.keys.size(), 2u);
  EXPECT_TRUE(same_curves(*back.keys.at(-2.25), *v.keys.at(-2.25)));
  EXPECT_TRUE(same_curves(*back.keys.at(1e-7), *v.keys.at(1e-7)));
  EXPECT_EQ(back.write(false), text);
}

TEST(GridScriptReader, VersionAloneSetsMaskModeZeroAndKeepsTheRest) {
  Value v = populated();
  ASSERT_TRUE(v.read("2"));
  EXPECT_EQ(v.messages, "");
  EXPECT_EQ(v.announced, 1);
  EXPECT_EQ(v.mask_mode, 0);
  EXPECT_TRUE(same_curves(v.curves, tagged_set(0.0f, 2, 2)));
  expect_keys_of_populated(v);
}

TEST(GridScriptReader, NoKeyshapeBlockKeepsTheKeyshapes) {
  Value v = populated();
  ASSERT_TRUE(v.read("2 1 1 1 { 1 1 0 0 { 1 1 0 0 1 2 3 4 5 6 7 } }"));
  ASSERT_EQ(v.curves.curves.size(), 1u);
  EXPECT_TRUE(testing::same_point(v.curves.curves[0].points[0], {1, 2, 3, 4, 5, 6, 7}));
  expect_keys_of_populated(v);
}

TEST(GridScriptReader, HeaderCountsAreIgnored) {
  Value v;
  ASSERT_TRUE(v.read("2 5 7 1 { 1 2 0 0 { 1 1 1 0 1 2 3 4 5 6 0 } { 1 0 0 0 } }"));
  EXPECT_EQ(v.mask_mode, 1);
  ASSERT_EQ(v.curves.curves.size(), 2u);
  EXPECT_EQ(v.curves.curves[0].flags, 1);
  EXPECT_EQ(v.curves.curves[0].points.size(), 1u);
  EXPECT_TRUE(v.curves.curves[1].points.empty());
}

TEST(GridScriptReader, CurveBlockReplacesExistingCurves) {
  // The old curves below the count are overwritten, the rest removed.
  Value v = populated();
  ASSERT_TRUE(v.read("2 0 1 0 { 1 1 0 0 { 1 0 8 0 } }"));
  ASSERT_EQ(v.curves.curves.size(), 1u);
  EXPECT_EQ(v.curves.curves[0].flags, 8);
  EXPECT_TRUE(v.curves.curves[0].points.empty());
}

TEST(GridScriptReader, LaterEntryAtTheSameFrameWins) {
  Value v;
  ASSERT_TRUE(
      v.read("2 0 0 0 { 1 0 0 0 } { 1 2 0 0 0 "
             "5 { 1 1 0 0 { 1 1 0 0 1 1 1 1 1 1 1 } } "
             "5 { 1 1 0 0 { 1 1 0 0 2 2 2 2 2 2 2 } } }"));
  ASSERT_EQ(v.keys.size(), 1u);
  const ControlPoint& p = v.keys.at(5.0)->curves[0].points[0];
  EXPECT_TRUE(testing::same_point(p, {2, 2, 2, 2, 2, 2, 2}));
}

TEST(GridScriptReader, LargeFrameKeepsSixDigitsAcrossASave) {
  Value v;
  set_keyshape(v.keys, 1234567.0, StrokeSet());
  Value back;
  ASSERT_TRUE(back.read(v.write(false)));
  ASSERT_EQ(back.keys.size(), 1u);
  EXPECT_EQ(back.keys.begin()->first, 1234570.0);
}

TEST(GridScriptReader, NumbersReadAsAtoiAndAtof) {
  Value v;
  // "1xyz" is 1, "3.9" is 3, "1.5e2junk" is 150, "abc" is 0, "+4" is 4.
  ASSERT_TRUE(v.read("2 x y 1xyz { 1 1 0 0 { 1 1 3.9 0 1.5e2junk abc +4 -0.5 1e1 .25 +4 } }"));
  EXPECT_EQ(v.mask_mode, 1);
  ASSERT_EQ(v.curves.curves.size(), 1u);
  EXPECT_EQ(v.curves.curves[0].flags, 3);
  EXPECT_TRUE(testing::same_point(v.curves.curves[0].points[0], {150, 0, 4, -0.5f, 10, 0.25f, 4}));
}

TEST(GridScriptReader, IntegersBeyondIntSaturate) {
  Value v;
  ASSERT_TRUE(v.read("2 0 0 99999999999999999999"));
  EXPECT_EQ(v.mask_mode, INT_MAX);
  ASSERT_TRUE(v.read("2 0 0 -99999999999999999999"));
  EXPECT_EQ(v.mask_mode, INT_MIN);
}

TEST(GridScriptReader, MissingNumbersReadAsZero) {
  Value v = populated();
  // The text ends inside the last stroke's closing brace and the block's.
  ASSERT_TRUE(v.read("2 1 1"));
  EXPECT_EQ(v.mask_mode, 0);
  ASSERT_TRUE(v.read("2 0 1 1 { 1 1 0 0 { 1 1 6 0 1 2 3 4 5 6 7"));
  ASSERT_EQ(v.curves.curves.size(), 1u);
  EXPECT_EQ(v.curves.curves[0].flags, 6);
  EXPECT_TRUE(testing::same_point(v.curves.curves[0].points[0], {1, 2, 3, 4, 5, 6, 7}));
  // A keyshape block that ends after its count clears the table.
  ASSERT_TRUE(v.read("2 0 0 0 { 1 0 0 0 } { 1 3"));
  EXPECT_TRUE(v.keys.empty());
  // An entry without a curve set sets nothing but counts as one of the two:
  // 9 is the second entry's frame and the entry at 11 is not read.
  ASSERT_TRUE(v.read("2 0 0 0 { 1 0 0 0 } { 1 2 0 0 0 4 9 { 1 0 0 0 } 11 { 1 0 0 0 } }"));
  ASSERT_EQ(v.keys.size(), 1u);
  EXPECT_EQ(v.keys.count(9.0), 1u);
}

TEST(GridScriptReader, NeverReadsPastTheGivenLength) {
  // The view ends before the mask mode; the characters after it belong to
  // something else and must not be read.
  const char buffer[] = "2 0 0 1 { 1 5 0 0 }";
  Value v = populated();
  ASSERT_TRUE(v.read(std::string_view(buffer, 6)));
  EXPECT_EQ(v.mask_mode, 0);
  EXPECT_TRUE(same_curves(v.curves, tagged_set(0.0f, 2, 2)));
}

// Texts the reader rejects before it reads anything: nothing changes.
TEST(GridScriptReader, RejectsEmptyTextAndOtherVersionsWithoutChanges) {
  for (const char* text : {"", "  \n\t ", "3 0 0 1", "1", "{ 2 0 0 1", "x", "-2"}) {
    SCOPED_TRACE(text);
    Value v = populated();
    EXPECT_FALSE(v.read(text));
    EXPECT_EQ(v.messages, "Unsupported Grid data set.\n");
    EXPECT_EQ(v.announced, 0);
    EXPECT_EQ(v.mask_mode, 2);
    EXPECT_TRUE(same_curves(v.curves, tagged_set(0.0f, 2, 2)));
    expect_keys_of_populated(v);
  }
}

TEST(GridScriptReader, NewerCurveBlockIsReadThenRejected) {
  Value v = populated();
  EXPECT_FALSE(v.read("2 1 1 1 { 2 1 0 0 { 1 1 0 0 1 2 3 4 5 6 7 } } { 1 0 0 0 0 }"));
  EXPECT_EQ(v.messages, "Unsupported Grid data set. Attempting to read anyway.\n");
  EXPECT_EQ(v.announced, 0);
  EXPECT_EQ(v.mask_mode, 1);
  ASSERT_EQ(v.curves.curves.size(), 1u);
  EXPECT_TRUE(testing::same_point(v.curves.curves[0].points[0], {1, 2, 3, 4, 5, 6, 7}));
  expect_keys_of_populated(v);
}

TEST(GridScriptReader, NewerStrokeIsReportedAndReadNormally) {
  Value v;
  EXPECT_TRUE(v.read("2 1 2 0 { 1 2 0 0 { 2 1 0 0 1 2 3 4 5 6 7 } { 9 0 1 0 } }"));
  EXPECT_EQ(v.messages,
            "Unsupported Stroke data set. Attempting to read anyway.\n"
            "Unsupported Stroke data set. Attempting to read anyway.\n");
  EXPECT_EQ(v.announced, 1);
  ASSERT_EQ(v.curves.curves.size(), 2u);
  EXPECT_TRUE(testing::same_point(v.curves.curves[0].points[0], {1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(v.curves.curves[1].flags, 1);
}

TEST(GridScriptReader, NewerKeyshapeBlockLeavesAnEmptyTable) {
  Value v = populated();
  EXPECT_FALSE(v.read("2 0 1 1 { 1 1 0 0 { 1 0 4 0 } } { 2 1 0 0 0 3 { 1 0 0 0 } }"));
  EXPECT_EQ(v.messages, "Unsupported Grid data set. Skipping.\n");
  EXPECT_EQ(v.announced, 0);
  EXPECT_TRUE(v.keys.empty());
  EXPECT_EQ(v.mask_mode, 1);
  ASSERT_EQ(v.curves.curves.size(), 1u);
  EXPECT_EQ(v.curves.curves[0].flags, 4);
}

TEST(GridScriptReader, NewerKeyshapeSetIsDroppedAndKeysBeforeItStay) {
  Value v = populated();
  EXPECT_FALSE(
      v.read("2 0 0 0 { 1 0 0 0 } { 1 3 0 0 0 "
             "1 { 1 1 0 0 { 1 1 0 0 1 1 1 1 1 1 1 } } "
             "2 { 2 1 0 0 { 1 1 0 0 2 2 2 2 2 2 2 } } "
             "3 { 1 0 0 0 } }"));
  EXPECT_EQ(v.messages, "Unsupported Grid data set. Attempting to read anyway.\n");
  EXPECT_EQ(v.announced, 0);
  ASSERT_EQ(v.keys.size(), 1u);
  EXPECT_EQ(v.keys.count(1.0), 1u);
}

// Counts that cannot be real: rejected before anything is allocated for them.
TEST(GridScriptReader, RejectsImpossibleCurveCountsBeforeResizing) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"2 0 0 1 { 1 -1 0 0 }",
       "Unsupported Grid data set: a curve count of -1 is negative or more than the rest of the "
       "text can hold.\n"},
      {"2 0 0 1 { 1 2147483647 0 0 }",
       "Unsupported Grid data set: a curve count of 2147483647 is negative or more than the rest "
       "of the text can hold.\n"},
      // Two curves need at least twenty characters after the reserved fields.
      {"2 0 0 1 { 1 2 0 0 { 1 0 0 0 } }",
       "Unsupported Grid data set: a curve count of 2 is negative or more than the rest of the "
       "text can hold.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Value v = populated();
    EXPECT_FALSE(v.read(c.text));
    EXPECT_EQ(v.messages, c.message);
    EXPECT_EQ(v.announced, 0);
    EXPECT_EQ(v.mask_mode, 1);
    EXPECT_TRUE(same_curves(v.curves, tagged_set(0.0f, 2, 2)));
    expect_keys_of_populated(v);
  }
}

TEST(GridScriptReader, RejectsImpossiblePointCountsAndKeepsWhatWasRead) {
  for (const char* count : {"-3", "2147483647", "2"}) {
    SCOPED_TRACE(count);
    Value v = populated();
    // The second curve claims more points than its text holds.
    const std::string text = std::string("2 0 2 0 { 1 2 0 0 { 1 1 0 0 1 2 3 4 5 6 7 } { 1 ") +
                             count + " 5 0 1 2 3 4 5 6 7 } }";
    EXPECT_FALSE(v.read(text));
    EXPECT_EQ(v.messages, std::string("Unsupported Grid data set: a point count of ") + count +
                              " is negative or more than the rest of the text can hold.\n");
    EXPECT_EQ(v.announced, 0);
    ASSERT_EQ(v.curves.curves.size(), 2u);
    EXPECT_TRUE(testing::same_point(v.curves.curves[0].points[0], {1, 2, 3, 4, 5, 6, 7}));
    // Only the flags word of the rejected curve was read; its points stay.
    EXPECT_EQ(v.curves.curves[1].flags, 5);
    EXPECT_EQ(v.curves.curves[1].points.size(), 2u);
    expect_keys_of_populated(v);
  }
}

TEST(GridScriptReader, RejectsImpossibleCountsInsideKeyshapes) {
  Value v = populated();
  EXPECT_FALSE(
      v.read("2 0 0 0 { 1 0 0 0 } { 1 2 0 0 0 "
             "1 { 1 1 0 0 { 1 1 0 0 1 1 1 1 1 1 1 } } "
             "2 { 1 1 0 0 { 1 1000000 0 0 } } }"));
  EXPECT_EQ(v.announced, 0);
  ASSERT_EQ(v.keys.size(), 1u);
  EXPECT_EQ(v.keys.count(1.0), 1u);
}

TEST(GridScriptReader, HugeOrNegativeKeyshapeCountReadsWhatIsThere) {
  // The key count allocates nothing; past the end of the text the remaining
  // entries would read nothing, so the reader stops there.
  Value v = populated();
  EXPECT_TRUE(v.read("2 0 0 0 { 1 0 0 0 } { 1 2147483647 0 0 0 4 { 1 0 0 0 } }"));
  ASSERT_EQ(v.keys.size(), 1u);
  EXPECT_EQ(v.keys.count(4.0), 1u);
  EXPECT_TRUE(v.read("2 0 0 0 { 1 0 0 0 } { 1 -5 0 0 0 4 { 1 0 0 0 } }"));
  EXPECT_TRUE(v.keys.empty());
}

TEST(GridScriptReader, NaNFrameEntryIsSkipped) {
  Value v;
  ASSERT_TRUE(
      v.read("2 0 0 0 { 1 0 0 0 } { 1 3 0 0 0 "
             "nan { 1 0 0 0 } 2 { 1 0 0 0 } -nan { 1 0 0 0 } }"));
  ASSERT_EQ(v.keys.size(), 1u);
  EXPECT_EQ(v.keys.count(2.0), 1u);
}

}  // namespace
}  // namespace Zarn::Morvane
