// SPDX-License-Identifier: Apache-2.0
// What `morvane render` says when it cannot do its job: a sentence on the
// standard error stream naming what to fix, a non-zero exit, nothing written.
#include <gmock/gmock.h>

#include <cmath>
#include <regex>

#include "program_runner.h"

namespace morvane_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Fixture shared by the tests below. Each of them puts its scripts and images in the test's
// folder, runs `morvane` there as a process of its own, and judges it by exit status, by the text
// on its streams and, in most tests, by the files left behind. The wording of the messages is
// compared literally, so a changed message in the program needs the same change here.
class ErrorTest : public ProgramTest {
 protected:
  // `args` is the command line after the program's name, with shell quoting where a value holds
  // spaces or braces. `err` is the whole of standard error, final newline included, so a second
  // line from anywhere fails the comparison.
  struct Refusal {
    std::string args, err;
  };
  // Each `morvane ARGS` exits with 1 and says exactly its `err`.
  void expect_refusals(const std::vector<Refusal>& refusals) const {
    // The checks are EXPECTs, so one wrong refusal does not hide those after it. Standard output
    // and the folder are not looked at here; a caller that cares about files left behind compares
    // `files()` afterwards.
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(r.args);
      const RunResult run = morvane(r.args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, r.err);
    }
  }
};

// Ends most of the scripts, so that a graph built around a node M has something to render. A frame
// that was written by mistake would appear as out/frame.0001.png in the file list. It is a plain
// pointer, so one operand next to it must be a std::string before + can join them.
const char* const kWrite = "Write { name W inputs {M} file out/frame.####.png }\n";

// One faulty script or setting for the table in the next test. Unlike a Refusal it need not give
// the whole error text, which suits messages that hold a folder list, a library's own reason or
// the memory of the machine.
struct Case {
  const char* what;
  std::string script;
  std::string args;
  // Pieces to be found one after the other. The unknown class has two, one on each side of the
  // plug-in folders searched; the rejected srcgrid has two because the knob's reader prints a line
  // of its own before the line that gives the place in the script.
  std::vector<std::string> messages;  // in this order on stderr
};

// The cases share one folder and one script name, and the file list is compared after each run, so
// a stray file is charged to the case that made it.
TEST_F(ErrorTest, EachFaultIsReportedAndNothingIsWritten) {
  const std::string source = "Read { name A file a.exr }\n";
  const std::string morvane_node = "Morvane { name M inputs {A A}\n";
  // Some expected values follow from the scripts. Inputs count from 0, so C in {A C} is input 1.
  // The sequence lacks frame 3, and frames 1 and 2 must not be written either. The huge Constant
  // needs 2000000000 x 2000000000 x 3 samples x 4 bytes = 4.8e19 bytes, or 44703483582 GB of 2^30
  // bytes; that is more than 64 bits can count, so a wrapped product would print a different
  // figure.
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
      {"a compression no format has",
       source + "Write { name W inputs {A} file out/a.exr compression zap }\n",
       "",
       {"morvane: bad.zy:2: node W (class Write) cannot take the value 'zap' for knob "
        "compression: \"zap\" is neither one of the items default, none, rle, zip, zips, piz, "
        "dwaa, dwab, lzw nor an index from 0 to 8.\n"}},
      {"a compression the format lacks",
       source + "Write { name W inputs {A} file out/a.tif compression piz }\n",
       "",
       {"morvane: Node W: Cannot write out/a.tif with compression piz: TIFF files take none, lzw "
        "or zip.\n"}},
      {"a compression for a format without a choice",
       source + "Write { name W inputs {A} file out/a.png compression zip }\n",
       "",
       {"morvane: Node W: Cannot write out/a.png with compression zip: only OpenEXR and TIFF "
        "files take a compression.\n"}},
      {"a format the library cannot encode in memory",
       source + "Write { name W inputs {A} file out/a.sgi }\n",
       "",
       {"morvane: Node W: Cannot write out/a.sgi: OpenImageIO's sgi writer cannot encode in "
        "memory, which a file that appears whole or not at all needs; choose another format.\n"}},
      {"a colour space a Read names that the configuration lacks",
       "Read { name A file a.exr colorspace sRGB2 }\nWrite { name W inputs {A} file out/a.png }\n",
       "",
       {"morvane: Node A: Cannot read the image a.exr: the colorspace knob's value 'sRGB2' is not "
        "known: the built-in colour configuration has raw, sRGB, linear, Rec.709 and Gamma 2.2, "
        "and default picks one by the file's samples.\n"}},
      {"a colour space a Write names that the configuration lacks",
       source + "Write { name W inputs {A} file out/a.png colorspace {Gamma 2.4} }\n",
       "",
       {"morvane: Node W: Cannot write out/a.png: the colorspace knob's value 'Gamma 2.4' is not "
        "known: the built-in colour configuration has raw, sRGB, linear, Rec.709 and Gamma 2.2, "
        "and default picks one by the file's samples.\n"}},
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
  // These are the images that can be read. missing.exr and seq.0003.exr must stay absent, as two
  // cases depend on it, and a file added here must also go into the list compared at the end of
  // the loop.
  write_coded_image("a.exr", 16, 12);
  write_coded_image("seq.0001.exr", 16, 12);
  write_coded_image("seq.0002.exr", 16, 12);
  // Exists but holds text, so the failure comes from decoding it and not from finding it.
  write_file("bad.png", "this is not an image\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same name is used for each case because the expected messages contain it, and because
    // the file list then stays the same from case to case.
    write_file("bad.zy", c.script);
    const RunResult run = morvane("render bad.zy " + c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Where the search for the next piece begins. Moving it past each match is what enforces the
    // order: a piece that occurs only before the previous one is not found.
    size_t at = 0;
    for (const std::string& message : c.messages) {
      const size_t found = run.err.find(message, at);
      EXPECT_NE(found, std::string::npos) << "expected \"" << message << "\" in:\n" << run.err;
      // The guard matters because npos is the largest size_t: adding a length to it would wrap
      // round to a small offset. After a miss the search position stays put, so the remaining
      // pieces are still looked for.
      if (found != std::string::npos) at = found + message.size();
    }
    // ElementsAre compares position by position, so the names stand in sorted order. Anything
    // below out/ would be an extra element and fail the comparison.
    EXPECT_THAT(files(), ElementsAre("a.exr", "bad.png", "bad.zy", "seq.0001.exr", "seq.0002.exr"));
  }
}

// A warp above the fit's limit of correspondences is refused before any
// work, in one line naming the node, the count and the knob to lower.
TEST_F(ErrorTest, AWarpThatAsksForTooMuchWorkIsRefused) {
  // Gives both grid knobs the same closed curve of n points, so the size of the warp is set by n
  // alone. The points lie on an ellipse around (40, 30), x from 10 to 70 and y from 10 to 50. The
  // text does not close the node; the caller adds the brace.
  const auto circle = [](int n) {
    std::vector<std::pair<double, double>> points;
    // Stops before n, since i = n would be a full turn and repeat the first point.
    for (int i = 0; i < n; ++i) {
      const double a = 6.283185307179586 * i / n;
      points.emplace_back(40 + 30 * std::cos(a), 30 + 20 * std::sin(a));
    }
    return "srcgrid {" + curve_text(points) + "}\n dstgrid {" + curve_text(points) + "}\n";
  };
  write_coded_image("a.exr", 16, 12);
  // Sets no curveres, so the count comes from the knob's default of 7: 3000 points x 7 = 21000
  // correspondences, above the limit of 20000.
  write_file("three_thousand.zy", "Read { name A file a.exr }\nMorvane { name M inputs {A A}\n" +
                                      circle(3000) + "}\n" + kWrite);
  // Has as many points as the other script has correspondences. At curveres 1, 21000 x 1 is still
  // above 20000, which leads to the other ending of the message: lowering the knob cannot help, so
  // the curves need fewer points.
  write_file("twenty_one_thousand.zy",
             "Read { name A file a.exr }\nMorvane { name M inputs {A A}\n" + circle(21000) + "}\n" +
                 kWrite);
  // The example script lies outside the test's folder, so its Write is pointed back into it;
  // otherwise a frame rendered by mistake would not show in the file list. The single quotes keep
  // paths with spaces in one argument.
  const std::string example = "render '" MORVANE_EXAMPLES "/morph.zy' --frames 12 --set " +
                              std::string("'Frames.file=") + path("out/m.#.png") + "'";
  // Both counts for the example are 23 x curveres + 2: 20702 at 900, just over the limit, and
  // 46000000002 at 2000000000. The second does not fit 32 bits, so it also shows that the count
  // does not wrap to something small enough to pass.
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

// Under a data size limit the room left under it is what an image must fit
// in, and the message says so.
TEST_F(ErrorTest, AnImageLargerThanTheDataSizeLimitIsRefusedNamingTheLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Returns from the test at once; the rest of the body is still compiled in such a build but does
  // not run.
  GTEST_SKIP() << "the sanitizers reserve more address space than any data size limit allows";
#endif
  // 20000 x 20000 pixels x 3 channels x 4 bytes are 4.8e9 bytes, which is 4.47 times 2^30 and is
  // printed as 4.5 GB.
  write_file("big.zy", "Constant { name M width 20000 height 20000 }\n" + std::string(kWrite));
  const RunResult run = morvane_with_data_limit("render big.zy", 1500000);
  EXPECT_EQ(run.status, 1);
  // The size needed is fixed, but the room left depends on what the process has already taken, so
  // the pattern accepts 0.0 to 1.9 GB there. MatchesRegex must match the whole text, which rules
  // out a second line; literal dots and parentheses are escaped.
  EXPECT_THAT(run.err, ::testing::MatchesRegex(
                           "morvane: Node W cannot render its 20000 x 20000 image of 3 channels at "
                           "frame 1: it needs 4\\.5 GB of memory, and this process may take "
                           "[01]\\.[0-9] GB more under its data size limit \\(ulimit -d\\)\\.\n"));
  EXPECT_THAT(files(), ElementsAre("big.zy"));
}

// A value a host knob rejects is one line in all: the place, the node, the
// knob and the knob's reason, not the knob's line and then the script's.
TEST_F(ErrorTest, ARejectedKnobValueIsOneLine) {
  write_coded_image("a.exr", 16, 12);
  // The script itself is sound, so the value given with --set is the one thing that can be
  // refused.
  write_file("good.zy",
             "Read { name A file a.exr }\nMorvane { name M inputs {A A} }\n" + std::string(kWrite));
  // The two runs differ in command as well as in knob: `render` and `script` must word the refusal
  // alike. 3.5 is a number but no whole index, and showwhat has five items, hence 0 to 4.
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
  // The reason is the system's own text for a file that does not exist. StartsWith fixes how the
  // message begins and leaves open whether more follows.
  EXPECT_THAT(
      run.err,
      StartsWith("morvane: Cannot read the script nowhere.zy: No such file or directory.\n"));
  // Holds a comment and no node, so it reads without a syntax error and the refusal has to come
  // from the missing Write.
  write_file("empty.zy", "# nothing here\n");
  run = morvane("render empty.zy");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "morvane: the script empty.zy has no Write node, so there is nothing to render.\n");
}

// A command line that cannot be run as given is a usage error: "morvane: "
// and the mistake in one sentence, with the real range where a value is out
// of it, then where the options are listed; status 2, nothing loaded or
// written.
TEST_F(ErrorTest, CommandLineMistakesAreUsageErrors) {
  // A script that could be rendered, so the fault lies in the command line. Some cases also name
  // things that do not exist, such as a.png or node M; the complaint must still be about the
  // option, which shows that options are checked before files are opened.
  write_file("s.zy", "Constant { name C }\nWrite { name W inputs {C} file out.png }\n");
  // Numbers too big for their type must come back as typed: 99999999999999999999 exceeds 64 bits
  // and 1e999 exceeds a double, and neither may turn up as a clamped value or as inf. The frame
  // range ending at 2147483647 fits 32 bits but passes the program's own bound of 999999999.
  const struct {
    const char* args;
    // Without the leading "morvane: " and the newline, which the comparison in the loop adds.
    std::string first_line;
    // Starts with a space when it is not empty, so that joining gives 'morvane render --help', and
    // 'morvane --help' where no valid command was given.
    const char* command;  // whose --help the second line names
  } cases[] = {
      {"", "A subcommand is required.", ""},
      {"paint s.zy",
       "'paint' is not a command; the commands are render, script, view, farm, draw, track, new "
       "and "
       "suggest.",
       ""},
      {"render", "SCRIPT is required.", " render"},
      {"render s.zy --bogus", "The following argument was not expected: --bogus.", " render"},
      {"render s.zy --frames 5-2", "The frame range '5-2' ends before it begins.", " render"},
      {"render s.zy --frames x",
       "The frame range 'x' is not of the form A-B or A (whole frame numbers).", " render"},
      {"render s.zy --frames 2147483640-2147483647",
       "The frame range '2147483640-2147483647' names frame 2147483640, beyond the frames "
       "-999999999 to 999999999 that a range may hold.",
       " render"},
      {"farm s.zy --frames 1-99999999999999999999",
       "The frame range '1-99999999999999999999' names frame 99999999999999999999, beyond the "
       "frames -999999999 to 999999999 that a range may hold.",
       " farm"},
      {"render s.zy --threads -1", "--threads: expected a whole number from 0 to 1024, not -1.",
       " render"},
      {"render s.zy --threads 2x", "--threads: expected a whole number from 0 to 1024, not 2x.",
       " render"},
      {"render s.zy --proxy 0", "--proxy: expected a number above 0 and at most 1, not 0.",
       " render"},
      {"farm s.zy --chunk 0", "--chunk: expected a whole number from 1 to 2147483647, not 0.",
       " farm"},
      {"farm s.zy --chunk 99999999999",
       "--chunk: expected a whole number from 1 to 2147483647, not 99999999999.", " farm"},
      {"farm s.zy --retries -1", "--retries: expected a whole number from 0 to 2147483647, not -1.",
       " farm"},
      {"farm s.zy --max-running 1.5",
       "--max-running: expected a whole number from 0 to 2147483647, not 1.5.", " farm"},
      {"draw s.zy", "--output is required.", " draw"},
      {"draw s.zy -o v.png --frame nan", "--frame: expected a finite number, not nan.", " draw"},
      {"draw s.zy -o v.png --frame inf", "--frame: expected a finite number, not inf.", " draw"},
      {"draw s.zy -o v.png --frame 1e999", "--frame: expected a finite number, not 1e999.",
       " draw"},
      {"draw s.zy -o v.png --zoom 0", "--zoom: expected a number above 0 and at most 64, not 0.",
       " draw"},
      {"draw s.zy -o v.png --select :1.0",
       "--select :1.0: the knob's name is missing before the ':'; expected KNOB:CURVE.POINT, "
       "curve and point counted from 0 (e.g. srcgrid:0.2).",
       " draw"},
      {"draw s.zy -o v.png --select srcgrid:0",
       "--select srcgrid:0: there is no '.' between the curve and the point; expected "
       "KNOB:CURVE.POINT, curve and point counted from 0 (e.g. srcgrid:0.2).",
       " draw"},
      {"draw s.zy -o v.png --select srcgrid:a.1",
       "--select srcgrid:a.1: the curve must be a whole number from 0 to 4095; expected "
       "KNOB:CURVE.POINT, curve and point counted from 0 (e.g. srcgrid:0.2).",
       " draw"},
      {"draw s.zy -o v.png --select srcgrid:0.1,srcgrid1.2",
       "--select srcgrid1.2: there is no ':' after the knob's name; expected KNOB:CURVE.POINT, "
       "curve and point counted from 0 (e.g. srcgrid:0.2).",
       " draw"},
      {"view s.zy --width 10", "--width: expected a whole number from 400 to 16384, not 10.",
       " view"},
      {"new a.png b.png -o m.zy --frames 3-1", "The frame range '3-1' ends before it begins.",
       " new"},
      {"suggest s.zy -n M --save x.zy --frame nan", "--frame: expected a finite number, not nan.",
       " suggest"},
      {"suggest s.zy -n M --save x.zy --max-pairs 0",
       "--max-pairs: expected a whole number from 1 to 2000, not 0.", " suggest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // LD_DEBUG shows that a usage error loads no library of the host.
    const RunResult run = morvane(c.args, "LD_DEBUG=files");
    // 2 sets a wrong command line apart from the 1 of a job that failed. A bad --set belongs to
    // the second kind: the tests above expect 1 for it.
    EXPECT_EQ(run.status, 2);
    std::string err;
    // Takes standard error apart line by line, since the loader's trace and the program's message
    // share that stream. After a final newline `at` equals the size and the loop ends, so no empty
    // line is added.
    for (size_t at = 0, end; at < run.err.size(); at = end + 1) {
      end = run.err.find('\n', at);
      if (end == std::string::npos) end = run.err.size();
      const std::string line = run.err.substr(at, end - at);
      // Looks at each line before the loader's are dropped, because a loaded library would be
      // named in just those lines.
      EXPECT_THAT(line, Not(HasSubstr("libZyHost"))) << "a library of the host was loaded";
      // The loader's lines start with the process id.
      if (!std::regex_search(line, std::regex("^ *[0-9]+:"))) err += line + "\n";
    }
    // What remains must be exactly two lines: the mistake, and where the options are listed.
    EXPECT_EQ(err, "morvane: " + c.first_line + "\nRun 'morvane" + c.command +
                       " --help' for its options.\n");
  }
  // One check after the whole table is enough: s.zy writes out.png, so a run that went on to
  // render in spite of its mistake would have left that file here.
  EXPECT_THAT(files(), ElementsAre("s.zy"));
  // Help that was asked for is no mistake: it goes to standard output with status 0, and standard
  // error stays empty.
  const RunResult help = morvane("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("render"));
  EXPECT_THAT(help.out, HasSubstr("ZY_PLUGIN_PATH"));
  EXPECT_EQ(help.err, "");
}

}  // namespace
}  // namespace morvane_test
