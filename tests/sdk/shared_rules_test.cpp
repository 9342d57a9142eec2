// SPDX-License-Identifier: Apache-2.0
// The rules host and plug-ins share, each written once: which characters
// separate words in script text, and which whole frame a frame time is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "Zy/Host/Graph.h"
#include "Zy/Host/HostKnobs.h"
#include "Zy/Host/WriteOp.h"
#include "Zy/Image/Frame.h"
#include "Zy/Image/ScriptText.h"

namespace Zy::Host {
namespace {

TEST(SharedRules, BlanksAreTheCLocalesSpaces) {
  for (char c : std::string(" \t\n\r\v\f")) EXPECT_TRUE(is_blank(c)) << int(c);
  for (char c : std::string("a0{}\"\\_\x1b")) EXPECT_FALSE(is_blank(c)) << int(c);
  EXPECT_FALSE(is_blank('\0'));
  EXPECT_FALSE(is_blank('\xa0'));  // a no-break space in Latin-1 is part of a word
}

// A form feed or vertical tab separates words in the script reader and in a
// host knob's value alike (the knobs used to take them for part of a word).
TEST(SharedRules, FormFeedsSeparateWordsInScriptsAndKnobs) {
  const Graph graph(
      parse_script("Constant {\fname\vC\fred\f0.5\f}\n"
                   "Gradient { name G }\n",
                   "blanks.zy"));
  ASSERT_NE(graph.find("C"), nullptr);
  Knob* red = graph.find("C")->knob("red");
  EXPECT_EQ(knob_script_text(*red), "0.5");
  EXPECT_TRUE(red->read_script("{keys\f1\v0.25\f3\f0.75}"));
  EXPECT_EQ(knob_script_text(*red), "keys 1 0.25 3 0.75");
}

TEST(SharedRules, FramesRoundToTheNearestWholeFrameHalvesUp) {
  const struct {
    double frame;
    int whole;
  } cases[] = {
      {0.0, 0},   {2.49, 2},        {2.5, 3},          {-0.5, 0},           {-0.51, -1},
      {-2.5, -2}, {1e300, INT_MAX}, {-1e300, INT_MIN}, {INFINITY, INT_MAX}, {-INFINITY, INT_MIN},
      {NAN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(rounded_frame(c.frame), c.whole) << c.frame;
}

// File names follow the same rule as keys: frame 2.5 is frame 3's file,
// and frame -0.5 frame 0's (rounding half away from zero made it -1).
TEST(SharedRules, FileNamesTakeTheRoundedFrame) {
  const Graph graph(parse_script("Write { name W file out.####.exr }\n", "files.zy"));
  graph.find("W")->store_knobs(OutputContext());
  const auto* write = dynamic_cast<const WriteOp*>(graph.find("W")->op());
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(write->file_for_frame(2.5), "out.0003.exr");
  EXPECT_EQ(write->file_for_frame(2.49), "out.0002.exr");
  EXPECT_EQ(write->file_for_frame(-0.5), "out.0000.exr");  // a key at -0.5 is frame 0's too
}

}  // namespace
}  // namespace Zy::Host
