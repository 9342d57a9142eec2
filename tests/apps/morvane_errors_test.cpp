// SPDX-License-Identifier: Apache-2.0
// What `morvane render` says when it cannot do its job: a sentence on the
// standard error stream naming what to fix, a non-zero exit, nothing written.
#include <gmock/gmock.h>

#include <cmath>

#include "program_runner.h"

namespace morvane_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class ErrorTest : public ProgramTest {
 protected:
  struct Refusal {
    std::string args, err;
  };
  // Each `morvane ARGS` exits with 1 and says exactly its `err`.
  void expect_refusals(const std::vector<Refusal>& refusals) const {
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(r.args);
      const RunResult run = morvane(r.args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, r.err);
    }
  }
};

const char* const kWrite = "Write { name W inputs {M} file out/frame.####.png }\n";

struct Case {
  const char* what;
  std::string script;
  std::string args;
  std::vector<std::string> messages;  // in this order on stderr
};

TEST_F(ErrorTest, EachFaultIsReportedAndNothingIsWritten) {
  const std::string source = "Read { name A file a.exr }\n";
  const std::string morvane_node = "Morvane { name M inputs {A A}\n";
  const std::vector<Case> cases = {
      {"missing image",
       "Read { name A file missing.exr }\nMorvane { name M inputs {A A} }\n" + std::string(kWrite),
       "",
       {"morvane: Node A: Cannot read the image missing.exr: no such file.\n"}},
      {"unreadable image",
       "Read { name A file bad.png }\nMorvane { name M inputs {A A} }\n" + std::string(kWrite),
       "",
       {"morvane: Node A: Cannot read the image bad.png: "}},
      {"missing frame of a sequence",
       "Root { first_frame 1 last_frame 3 }\nRead { name A file seq.####.exr }\nMorvane { name M "
       "inputs {A A} }\n" +
           std::string(kWrite),
       "",
       {"morvane: Node A: Cannot read the image seq.0003.exr: no such file.\n"}},
      {"syntax error",
       source + morvane_node + " blend 0.5\n" + kWrite,
       "",
       {"morvane: bad.zy:5: expected '}' to close the Morvane node begun on line 2, found the end "
        "of the text.\n"}},
      {"brace where a knob name belongs",
       source + morvane_node + " {blend} 0.5\n}\n" + kWrite,
       "",
       {"morvane: bad.zy:3: expected a knob name or '}' in the Morvane node, found '{'.\n"}},
      {"unbalanced braces",
       source + morvane_node + " srcgrid {2 0 0 0 {\n}\n" + kWrite,
       "",
       {"morvane: bad.zy:3: expected '}' to close the brace group opened here for a value for knob "
        "srcgrid, "
        "found the end of the text.\n"}},
      {"unknown class",
       source + "Blurr { name M }\n" + kWrite,
       "",
       {"morvane: bad.zy:2: the node class 'Blurr' is not known: no loaded plug-in registers it. "
        "Plug-in folders "
        "searched: ",
        "(add folders with ZY_PLUGIN_PATH).\n"}},
      {"unknown knob",
       source + morvane_node + " blendd 0.5\n}\n" + kWrite,
       "",
       {"morvane: bad.zy:3: node M (class Morvane) has no knob named 'blendd'.\n"}},
      {"knob reader rejects",
       source + morvane_node + " srcgrid {3 0 0 0}\n}\n" + kWrite,
       "",
       {"Unsupported Grid data set.\n",
        "morvane: bad.zy:3: node M (class Morvane) cannot take the value '3 0 0 0' for knob "
        "srcgrid.\n"}},
      {"host knob rejects",
       source + morvane_node + " showwhat sideways\n}\n" + kWrite,
       "",
       {"morvane: bad.zy:3: node M (class Morvane) cannot take the value 'sideways' for knob "
        "showwhat: \"sideways\" is neither one of the items src, srcwarp, dst, dstwarp, blend nor "
        "an index from 0 to 4.\n"}},
      {"unknown input",
       source + "Morvane { name M inputs {A C} }\n" + kWrite,
       "",
       {"morvane: bad.zy:2: input 1 of node M names C, and no node has that name.\n"}},
      {"loop",
       source + "Morvane { name M inputs {A N} }\nMorvane { name N inputs {M} }\n" + kWrite,
       "",
       {"a graph can hold no loop.\n"}},
      {"one file for many frames",
       source + "Morvane { name M inputs {A A} }\nWrite { name W inputs {M} file out/frame.png }\n",
       "--frames 1-2",
       {"morvane: Node W would write frames 1 to 2 all to out/frame.png: put the frame number in "
        "its file name as "
        "#### or %04d.\n"}},
      {"data type the format cannot hold",
       source + "Morvane { name M inputs {A A} }\nWrite { name W inputs {M} file out/a.jpg "
                "datatype float }\n",
       "",
       {"morvane: Node W: Cannot write out/a.jpg with that data type: JPEG files hold 8 bit "
        "samples only.\n"}},
      {"a node with nothing on its input",
       "Morvane { name M }\n" + std::string(kWrite),
       "",
       {"morvane: Node W has no image to render: its frame is 0 x 0 pixels, because node M has "
        "nothing connected to its input src.\n"}},
      {"an image larger than memory",
       "Constant { name M width 2000000000 height 2000000000 }\n" + std::string(kWrite),
       "",
       {"morvane: Node W cannot render its 2000000000 x 2000000000 image of 3 channels at frame "
        "1: it needs 44703483582 GB of memory, and this machine has "}},
      {"setting an unknown node",
       source + "Morvane { name M inputs {A A} }\n" + kWrite,
       "--set X.blend=1",
       {"morvane: --set X.blend=1: the script has no node named X.\n"}},
      {"setting without a knob",
       source + "Morvane { name M inputs {A A} }\n" + kWrite,
       "--set M=1",
       {"morvane: --set M=1: expected NODE.KNOB=VALUE.\n"}},
      {"setting a bad value",
       source + "Morvane { name M inputs {A A} }\n" + kWrite,
       "--set 'M.blend={keys 1'",
       {"morvane: --set M.blend={keys 1: expected '}' to close the brace group"}},
      {"setting a value the knob rejects",
       source + "Morvane { name M inputs {A A} }\n" + kWrite,
       "--set 'M.blend=0.5 0.7'",
       {"morvane: --set M.blend=0.5 0.7: node M (class Morvane) cannot take the value '0.5 0.7' "
        "for knob blend: expected one value or a key list, found 2 words.\n"}},
  };
  write_coded_image("a.exr", 16, 12);
  write_coded_image("seq.0001.exr", 16, 12);
  write_coded_image("seq.0002.exr", 16, 12);
  write_file("bad.png", "this is not an image\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("bad.zy", c.script);
    const RunResult run = morvane("render bad.zy " + c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    size_t at = 0;
    for (const std::string& message : c.messages) {
      const size_t found = run.err.find(message, at);
      EXPECT_NE(found, std::string::npos) << "expected \"" << message << "\" in:\n" << run.err;
      if (found != std::string::npos) at = found + message.size();
    }
    EXPECT_THAT(files(), ElementsAre("a.exr", "bad.png", "bad.zy", "seq.0001.exr", "seq.0002.exr"));
  }
}

// A warp above the fit's limit of correspondences is refused before any
// work, in one line naming the node, the count and the knob to lower.
TEST_F(ErrorTest, AWarpThatAsksForTooMuchWorkIsRefused) {
  const auto circle = [](int n) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < n; ++i) {
      const double a = 6.283185307179586 * i / n;
      points.emplace_back(40 + 30 * std::cos(a), 30 + 20 * std::sin(a));
    }
    return "srcgrid {" + curve_text(points) + "}\n dstgrid {" + curve_text(points) + "}\n";
  };
  write_coded_image("a.exr", 16, 12);
  write_file("three_thousand.zy", "Read { name A file a.exr }\nMorvane { name M inputs {A A}\n" +
                                      circle(3000) + "}\n" + kWrite);
  write_file("twenty_one_thousand.zy",
             "Read { name A file a.exr }\nMorvane { name M inputs {A A}\n" + circle(21000) + "}\n" +
                 kWrite);
  const std::string example = "render '" MORVANE_EXAMPLES "/morph.zy' --frames 12 --set " +
                              std::string("'Frames.file=") + path("out/m.#.png") + "'";
  expect_refusals({
      {example + " --set Morph.curveres=900",
       "morvane: Node Frames cannot render frame 12: The curves of node Morph give 20702 "
       "correspondences at curve resolution 900 (knob curveres), above the fit's limit of 20000; "
       "lower curveres.\n"},
      {example + " --set Morph.curveres=2000000000",
       "morvane: Node Frames cannot render frame 12: The curves of node Morph give 46000000002 "
       "correspondences at curve resolution 2000000000 (knob curveres), above the fit's limit of "
       "20000; lower curveres.\n"},
      {"render three_thousand.zy",
       "morvane: Node W cannot render frame 1: The curves of node M give 21000 correspondences at "
       "curve resolution 7 (knob curveres), above the fit's limit of 20000; lower curveres.\n"},
      {"render twenty_one_thousand.zy --set M.curveres=1",
       "morvane: Node W cannot render frame 1: The curves of node M give 21000 correspondences at "
       "curve resolution 1 (knob curveres), above the fit's limit of 20000; even at curveres 1 "
       "their points give more, so the curves need fewer points.\n"},
  });
  EXPECT_THAT(files(), ElementsAre("a.exr", "three_thousand.zy", "twenty_one_thousand.zy"));
}

// A value a host knob rejects is one line in all: the place, the node, the
// knob and the knob's reason, not the knob's line and then the script's.
TEST_F(ErrorTest, ARejectedKnobValueIsOneLine) {
  write_coded_image("a.exr", 16, 12);
  write_file("good.zy",
             "Read { name A file a.exr }\nMorvane { name M inputs {A A} }\n" + std::string(kWrite));
  expect_refusals({
      {"render good.zy --set M.showwhat=3.5",
       "morvane: --set M.showwhat=3.5: node M (class Morvane) cannot take the value '3.5' for knob "
       "showwhat: \"3.5\" is neither one of the items src, srcwarp, dst, dstwarp, blend nor an "
       "index from 0 to 4.\n"},
      {"script good.zy --set M.blend=x",
       "morvane: --set M.blend=x: node M (class Morvane) cannot take the value 'x' for knob blend: "
       "\"x\" is not a finite number.\n"},
  });
}

TEST_F(ErrorTest, ScriptThatCannotBeReadIsNamed) {
  RunResult run = morvane("render nowhere.zy");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(
      run.err,
      StartsWith("morvane: Cannot read the script nowhere.zy: No such file or directory.\n"));
  write_file("empty.zy", "# nothing here\n");
  run = morvane("render empty.zy");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "morvane: the script empty.zy has no Write node, so there is nothing to render.\n");
}

TEST_F(ErrorTest, CommandLineMistakesAreUsageErrors) {
  write_file("s.zy", "Constant { name C }\nWrite { name W inputs {C} file out.png }\n");
  for (const char* args : {"", "render", "render s.zy --frames 5-2", "render s.zy --frames x",
                           "render s.zy --threads -1", "paint s.zy"}) {
    SCOPED_TRACE(args);
    const RunResult run = morvane(args);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err, "");
  }
  EXPECT_THAT(files(), ElementsAre("s.zy"));
  const RunResult help = morvane("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("render"));
  EXPECT_THAT(help.out, HasSubstr("ZY_PLUGIN_PATH"));
}

}  // namespace
}  // namespace morvane_test
