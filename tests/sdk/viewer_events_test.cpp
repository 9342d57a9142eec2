// SPDX-License-Identifier: Apache-2.0
// The viewer event text: every event form, and the line-naming errors of
// malformed lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "Zy/Host/Script.h"
#include "Zy/Host/ViewerEvents.h"

namespace Zy::Host {
namespace {

using Kind = ViewerEventLine::Kind;

TEST(ViewerEventText, ReadsEveryEventFormSkippingCommentsAndBlankLines) {
  const std::string text =
      "# a comment\n"
      "\n"
      "press 10 20.5\n"
      "  press -3 4e1 ctrl+alt right\r\n"
      "press 1 2 left\n"
      "drag 11 21 shift\n"
      "release 12 22\n"
      "key Left shift\n"
      "key Q\n"
      "key Delete\n"
      "menu 3\n"
      "text 5 6 :zarn:values: 2 10 20\n"
      "frame 12.5\n";
  const std::vector<ViewerEventLine> e = parse_viewer_events(text, "edit.txt");
  // Fatal, because the checks below index up to e[10].
  ASSERT_EQ(e.size(), 11u);
  EXPECT_EQ(e[0].kind, Kind::Press);
  EXPECT_EQ(e[0].x, 10.0);
  EXPECT_EQ(e[0].y, 20.5);
  // No button was written, so this is the default, the same number that an explicit "left" gives
  // in e[2].
  EXPECT_EQ(e[0].button, 1);
  EXPECT_EQ(e[0].state, 0);
  EXPECT_EQ(e[0].line, 3);
  // This line is indented and ends in a carriage return; neither may become part of a word, or
  // "right" would not be recognised.
  EXPECT_EQ(e[1].x, -3.0);
  EXPECT_EQ(e[1].y, 40.0);
  // Modifiers joined by + are combined as bits in one state, and "alt" sets ALT_LEFT.
  EXPECT_EQ(e[1].state, CTRL | ALT_LEFT);
  EXPECT_EQ(e[1].button, 3);
  EXPECT_EQ(e[2].button, 1);
  EXPECT_EQ(e[3].kind, Kind::Drag);
  EXPECT_EQ(e[3].state, SHIFT);
  EXPECT_EQ(e[4].kind, Kind::Release);
  EXPECT_EQ(e[5].kind, Kind::Key);
  EXPECT_EQ(e[5].key, LeftArrowKey);
  EXPECT_EQ(e[5].state, SHIFT);
  // A letter key is stored in lower case, whichever case the text used.
  EXPECT_EQ(e[6].key, 'q');
  EXPECT_EQ(e[7].key, DeleteKey);
  EXPECT_EQ(e[8].kind, Kind::Menu);
  EXPECT_EQ(e[8].item, 3);
  EXPECT_EQ(e[9].kind, Kind::Text);
  // Everything after the position is kept as one string, inner spaces included, and is not split
  // into words.
  EXPECT_EQ(e[9].text, ":zarn:values: 2 10 20");
  EXPECT_EQ(e[10].kind, Kind::Frame);
  EXPECT_EQ(e[10].frame, 12.5);
}

// Each bad line stands third, after a valid event and a comment, and is followed by another bad
// line, "foo". The error must therefore count the comment line and name the first fault, not the
// last.
TEST(ViewerEventText, NamesTheFileAndLineOfAMalformedLine) {
  struct Case {
    const char* line;
    const char* message;
  };
  // The messages are fragments to be found in the full text. The cases also fix the grammar:
  // modifiers come before the button, and a drag takes no button. A position must fit a float, so
  // 1e308 is refused although it is a finite double.
  for (const Case& c : {
           Case{"hover 1 2", "unknown event \"hover\""},
           Case{"press 1", "expected Y but the line ends"},
           Case{"press 1 x", "expected Y as a finite number, not \"x\""},
           Case{"press nan 2", "expected X as a finite number"},
           Case{"press 1 2 ctrl+meta", "unknown modifier \"meta\""},
           Case{"press 1 2 shift+shift", "\"shift\" is given twice"},
           Case{"press 1 2 left right", "the button is given twice"},
           Case{"press 1 2 right ctrl", "unexpected \"ctrl\""},
           Case{"drag 1 2 left", "unknown modifier \"left\""},
           Case{"key", "expected a key name"},
           Case{"key F1", "unknown key \"F1\""},
           Case{"key a shift extra", "unexpected \"extra\""},
           Case{"menu two", "expected a menu item id as a whole number"},
           Case{"frame", "expected a frame but the line ends"},
           Case{"text 1", "expected Y"},
           Case{"press 1e308 2",
                "expected X as a position within 3.40282e+38 pixels either way, not \"1e308\""},
           Case{"drag 1 -3.5e38", "expected Y as a position within 3.40282e+38 pixels"},
           Case{"text 1e39 0 :zarn:values: 1 2", "expected X as a position within"},
           Case{"menu -1",
                "the menu item id -1 is below 0; menu items count from 1, and 0 dismisses the "
                "menu"},
       }) {
    try {
      parse_viewer_events(std::string("press 0 0\n# fine\n") + c.line + "\nfoo\n", "edit.txt");
      // Reached only when the parser did not throw. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const ScriptError& e) {
      EXPECT_THAT(e.what(), ::testing::StartsWith("edit.txt:3: ")) << c.line;
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message)) << c.line;
    }
  }
}

// A message quotes at most 60 bytes of the word at fault, never splitting a
// UTF-8 character, and escapes control bytes, quotes and backslashes, so
// binary or a huge word gives a readable line.
TEST(ViewerEventText, QuotesAShortAndPrintablePartOfTheWordAtFault) {
  struct Case {
    std::string line;
    std::string message;
  };
  // Longer than the limit: the quote must hold 60 of the 100 letters, followed by three dots.
  const std::string long_word(100, 'w');
  // The accented letter takes bytes 59 and 60, so a cut after 60 bytes would keep half of it. The
  // quote has to stop at 59.
  const std::string accents = std::string(59, 'a') + "\xc3\xa9tude";  // the 2-byte e at 59
  // The line with a zero byte is built with its length, 9 + 1 + 1 = 11, since a plain C string
  // would end at that byte. A zero byte does not separate words, so the faulty word is the whole
  // "2\x00x".
  for (const Case& c : {
           Case{"key " + long_word,
                "edit.txt:1: unknown key \"" + std::string(60, 'w') +
                    "...\"; keys are Left, Right, Up, Down, Delete and letters"},
           Case{"press 1 2 " + accents, "edit.txt:1: unknown modifier \"" + std::string(59, 'a') +
                                            "...\"; modifiers are shift, ctrl and alt joined by +"},
           Case{std::string("hov\x01\x1b[2J\x7f\"\\er"),
                "edit.txt:1: unknown event \"hov\\x01\\x1b[2J\\x7f\\\"\\\\er\"; events are "
                "press, drag, release, key, menu, text, frame, undo, redo and panel"},
           Case{std::string("press 1 2\x00x", 11),
                "edit.txt:1: expected Y as a finite number, not \"2\\x00x\""},
       }) {
    try {
      parse_viewer_events(c.line, "edit.txt");
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const ScriptError& e) {
      // Compares the whole message, prefix and list of valid words included, because a fragment
      // would not show that the quote was cut at the right byte.
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace Zy::Host
