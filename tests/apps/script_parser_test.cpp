// SPDX-License-Identifier: Apache-2.0
// The host's script reader: values kept exactly, comments, line numbers in
// messages, and no crash on broken text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "Zy/Host/Script.h"

namespace {

using ::testing::HasSubstr;
using Zy::Host::parse_script;
using Zy::Host::parse_value;
using Zy::Host::Script;
using Zy::Host::ScriptError;
using Zy::Host::write_value;

const char* const kScript = R"(# a morph
Root {
 first_frame 1
 last_frame 24
}
Read {
 name Read1
 file {images/my face.png}   # the source
}
Morvane {
 name Morvane1
 inputs {Read1 -}
 srcgrid {
    2 0 0 0  {
      1 0 0 0
    }  {
      1 0 0 0 0 }
  }
 distortion {{keys 1 0 24 1} {keys 1 0 24 1}}
}
)";

// Success comes back as the text "no error", so a fault the parser misses shows up as a mismatch
// in the caller's comparison. An exception of another type passes through and fails the test.
std::string error_of(const std::string& text) {
  try {
    parse_script(text, "morph.zy");
  } catch (const ScriptError& e) {
    return e.what();
  }
  return "no error";
}

TEST(ScriptParser, ReadsNodesKnobsAndLines) {
  const Script script = parse_script(kScript, "morph.zy");
  ASSERT_EQ(script.nodes.size(), 3u);
  EXPECT_EQ(script.nodes[0].class_name, "Root");
  EXPECT_EQ(script.nodes[0].place.line, 2);
  EXPECT_EQ(script.nodes[1].class_name, "Read");
  ASSERT_EQ(script.nodes[1].knobs.size(), 2u);
  EXPECT_EQ(script.nodes[1].knobs[1].name, "file");
  EXPECT_EQ(script.nodes[1].knobs[1].value, "images/my face.png");
  // The flag is what remains of the braces: they are stripped from the value, and a bare word such
  // as Morvane1 leaves it false.
  EXPECT_TRUE(script.nodes[1].knobs[1].group);
  EXPECT_EQ(script.nodes[1].knobs[1].place.line, 8);

  const auto& morvane = script.nodes[2];
  EXPECT_EQ(morvane.place.describe(), "morph.zy:10");
  ASSERT_EQ(morvane.knobs.size(), 4u);
  EXPECT_EQ(morvane.knobs[0].value, "Morvane1");
  EXPECT_FALSE(morvane.knobs[0].group);
  EXPECT_EQ(morvane.knobs[1].value, "Read1 -");
  // A group's inner text reaches the knob exactly: blanks, newlines, nested braces.
  EXPECT_EQ(morvane.knobs[2].value,
            "\n    2 0 0 0  {\n      1 0 0 0\n    }  {\n      1 0 0 0 0 }\n  ");
  EXPECT_EQ(morvane.knobs[2].place.line, 13);
  EXPECT_EQ(morvane.knobs[3].value, "{keys 1 0 24 1} {keys 1 0 24 1}");
  EXPECT_EQ(morvane.knobs[3].place.line, 19);
}

TEST(ScriptParser, EmptyAndCommentOnlyTextsHoldNoNodes) {
  // The brace in the last text stands in a comment, so it must not be taken for the start of a
  // group.
  for (const char* text : {"", "   \n\t", "# only a comment", "#a\n  # b {\n"})
    EXPECT_TRUE(parse_script(text, "x.zy").nodes.empty()) << text;
}

TEST(ScriptParser, FaultsNameTheFileLineAndWhatWasExpected) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"Read",
       "morph.zy:1: expected '{' to open the knobs of the Read node, found the end of the text."},
      {"Read\n\n name",
       "morph.zy:3: expected '{' to open the knobs of the Read node, found 'name'."},
      {"{ name a }", "morph.zy:1: expected a node class name, found '{'."},
      {"}", "morph.zy:1: expected a node class name, found '}'."},
      {"Read {\n name Read1\n",
       "morph.zy:3: expected '}' to close the Read node begun on line 1, found the end of the "
       "text."},
      {"Read {\n name\n}", "morph.zy:3: expected a value for knob name, found '}'."},
      {"Read {\n name a b\n}", "morph.zy:3: expected a value for knob b, found '}'."},
      {"Read {\n name", "morph.zy:2: expected a value for knob name, found the end of the text."},
      {"Read {\n {a b} c\n}",
       "morph.zy:2: expected a knob name or '}' in the Read node, found '{'."},
      {"Morvane {\n srcgrid {\n 2 { 1\n}",
       "morph.zy:2: expected '}' to close the brace group opened here for a value for knob "
       "srcgrid, found the end of the text."},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

// The fault's place travels with the error, for programs that show the file
// and line apart from the sentence.
TEST(ScriptParser, FaultsKeepTheirFileAndLine) {
  try {
    parse_script("Read {\n name\n}", "morph.zy");
    // Reached only when nothing was thrown; without it the test would pass on a parser that
    // accepts the text.
    ADD_FAILURE() << "parsed";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.place().file, "morph.zy");
    EXPECT_EQ(e.place().line, 3);
  }
  try {
    Zy::Host::read_script_file("/nonexistent/morph.zy");
    ADD_FAILURE() << "read";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.place().file, "");  // no place in a script that cannot be read
    EXPECT_EQ(e.place().line, 0);
  }
}

// Every prefix and every one-character corruption of a valid script either
// parses or fails with a message naming the file: never a crash or a hang.
TEST(ScriptParser, BrokenTextFailsCleanly) {
  // A std::string carries its own length, so the variants with '\0' in the middle reach the parser
  // whole instead of ending there.
  const std::string text = kScript;
  std::vector<std::string> broken;
  // The bound is inclusive: the prefixes run from the empty text to the complete script.
  for (size_t n = 0; n <= text.size(); ++n) broken.push_back(text.substr(0, n));
  for (size_t i = 0; i < text.size(); ++i)
    for (char c : {'{', '}', '#', '\0', '\n'}) {
      std::string t = text;
      t[i] = c;
      broken.push_back(t);
    }
  for (const std::string& t : broken) {
    try {
      parse_script(t, "morph.zy");
    } catch (const ScriptError& e) {
      EXPECT_THAT(e.what(), HasSubstr("morph.zy:"));
    }
  }
}

TEST(ScriptValue, WrittenValuesReadBackUnchanged) {
  // Blanks around bare text are dropped by parse_value, so " lead and trail " comes back whole
  // only if the writer puts it in braces.
  for (const char* text : {"Read1", "", "two words", " lead and trail ", "{keys 1 0 24 1}", "a\nb",
                           "#hash", "x{y}z", "-", "%04d.png"}) {
    std::ostringstream out;
    write_value(out, text);
    const auto knob = parse_value(out.str(), {"--set", 1});
    EXPECT_EQ(knob.value, text) << out.str();
  }
}

TEST(ScriptValue, PlainWordsStayBareAndOthersGetBraces) {
  auto written = [](const char* text) {
    std::ostringstream out;
    write_value(out, text);
    return out.str();
  };
  EXPECT_EQ(written("out/morph.####.png"), "out/morph.####.png");
  EXPECT_EQ(written("my file.png"), "{my file.png}");
  // Without braces an empty value would leave nothing after the knob's name, and the reader would
  // take the next token instead.
  EXPECT_EQ(written(""), "{}");
}

TEST(ScriptValue, RejectsWhatNoValueCanHold) {
  std::ostringstream out;
  // A group ends where its braces balance, so a value with an unmatched brace has no written form.
  // Balanced ones such as x{y}z are fine.
  EXPECT_THROW(write_value(out, "a}b"), ScriptError);
  EXPECT_THROW(write_value(out, "{a"), ScriptError);
  EXPECT_EQ(parse_value(" 0.5 0.7 ", {"--set", 0}).value, "0.5 0.7");
  // The text starts and ends with a brace, but the first group closes after a, so no outer pair
  // may be stripped.
  EXPECT_EQ(parse_value("{a} {b}", {"--set", 0}).value, "{a} {b}");
  for (const char* text : {"{keys 1", "a}b", "{a}}"}) {
    try {
      // A line of 0 is left out of the message, which lets a place name something that is no file:
      // the text reads "--set Morvane1.blend: expected", with no number between.
      parse_value(text, {"--set Morvane1.blend", 0});
      ADD_FAILURE() << text << " taken as a value";
    } catch (const ScriptError& e) {
      EXPECT_THAT(e.what(), HasSubstr("--set Morvane1.blend: expected "));
    }
  }
}

}  // namespace
