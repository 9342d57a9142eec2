// SPDX-License-Identifier: Apache-2.0
// The pieces of `morvane farm` that need no cluster: chunks, number lists,
// squeue's answers, and the batch script run by a real shell.
#include <gmock/gmock.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "farm_batch_script.h"
#include "farm_chunks.h"
#include "farm_retries.h"
#include "slurm_client.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Plain pairs can be compared and printed by the test macros.
std::vector<std::pair<int, int>> pairs(const std::vector<FrameRange>& chunks) {
  std::vector<std::pair<int, int>> result;
  for (const FrameRange& chunk : chunks) result.emplace_back(chunk.first, chunk.last);
  return result;
}

TEST(FarmChunks, CoverTheRangeOnceInOrder) {
  struct Case {
    FrameRange range;
    int size;
    std::vector<std::pair<int, int>> chunks;
  };
  // Both ends of a range belong to it: 1-10 by 4 gives 1-4, 5-8 and then the two frames left,
  // 9-10. In the last case, stepping on from INT_MAX - 2 by 2 reaches INT_MAX, and one more step
  // would not fit in an int.
  const Case cases[] = {
      {{1, 24}, 6, {{1, 6}, {7, 12}, {13, 18}, {19, 24}}},
      {{1, 10}, 4, {{1, 4}, {5, 8}, {9, 10}}},  // the last one shorter
      {{7, 7}, 10, {{7, 7}}},
      {{-3, 2}, 2, {{-3, -2}, {-1, 0}, {1, 2}}},
      {{INT_MAX - 2, INT_MAX}, 2, {{INT_MAX - 2, INT_MAX - 1}, {INT_MAX, INT_MAX}}},  // no overflow
  };
  for (const Case& c : cases)
    EXPECT_EQ(pairs(split_into_chunks(c.range, c.size)), c.chunks)
        << c.range.first << "-" << c.range.last << " by " << c.size;
  // A size of zero would never advance through the range, so it must be refused with an exception.
  EXPECT_THROW(split_into_chunks({1, 5}, 0), std::invalid_argument);
}

TEST(FarmChunks, NumbersAreWrittenAsRuns) {
  EXPECT_EQ(runs_text({}, ","), "");
  EXPECT_EQ(runs_text({3}, ","), "3");
  // Two neighbours already make a run, so 7 and 8 become 7-8, while the lone 5 stays as it is.
  EXPECT_EQ(runs_text({0, 1, 2, 5, 7, 8}, ","), "0-2,5,7-8");
  EXPECT_EQ(runs_text({6, 7, 8, 12}, ", "), "6-8, 12");
  // A negative start keeps its sign before the hyphen of the run, so -2 to 0 reads -2-0.
  EXPECT_EQ(runs_text({-2, -1, 0, 4}, ", "), "-2-0, 4");
}

TEST(SqueueAnswer, GivesEachTaskItsStateAndExitStatus) {
  // The third field is a wait status, with the exit code in the high byte and the signal in the
  // low bits: 768 is 3 * 256, hence exit code 3, and a bare 9 is signal 9.
  const auto tasks = parse_array_tasks(
      "3|COMPLETED|0|\n"
      "2|FAILED|768|\n"     // exit status 3
      "4|CANCELLED|9|\n"    // ended by SIGKILL
      "5-9%2|PENDING|0|\n"  // a range of pending tasks: skipped
      "garbage\n"
      "6|RUNNING|0|\n");
  // Six lines give four tasks, since the pending range and the garbage are dropped; the rest keep
  // the order of the answer, not of their index.
  ASSERT_EQ(tasks.size(), 4u);
  EXPECT_EQ(tasks[0].index, 3);
  EXPECT_TRUE(tasks[0].finished());
  EXPECT_TRUE(tasks[0].succeeded());
  EXPECT_EQ(tasks[1].exit_code, 3);
  EXPECT_TRUE(tasks[1].finished());
  EXPECT_FALSE(tasks[1].succeeded());
  EXPECT_EQ(tasks[2].signal, 9);
  EXPECT_FALSE(tasks[2].succeeded());
  EXPECT_EQ(tasks[3].state, "RUNNING");
  EXPECT_FALSE(tasks[3].finished());
}

TEST(ScontrolAnswer, GivesTheArrayLimit) {
  EXPECT_EQ(parse_max_array_size("Configuration data as of 2024-01-01T00:00:00\n"
                                 "MaxArraySize            = 1001\n"
                                 "MaxJobCount             = 10000\n"),
            1001);
  // Zero is a limit that was read, distinct from nullopt, which means that none was found.
  EXPECT_EQ(parse_max_array_size("MaxArraySize = 0\n"), 0);
  // The name must match whole: MaxArraySizes only begins with the wanted key.
  EXPECT_EQ(parse_max_array_size("MaxArraySizes = 5\nMaxJobCount = 3\n"), std::nullopt);
  EXPECT_EQ(parse_max_array_size("MaxArraySize = many\n"), std::nullopt);
  EXPECT_EQ(parse_max_array_size(""), std::nullopt);
}

TEST(FarmRetries, PausesDoubleUpToAMinute) {
  std::vector<int> pauses;
  for (int attempt = 1; attempt <= 8; ++attempt) pauses.push_back(retry_pause_seconds(attempt));
  // The pause is 2 to the power of the attempt, capped at 60: attempt 5 gives 32, and attempt 6
  // would give 64 but gives 60.
  EXPECT_THAT(pauses, ElementsAre(2, 4, 8, 16, 32, 60, 60, 60));
  // Doubling this many times without the cap would overflow an int.
  EXPECT_EQ(retry_pause_seconds(1000000), 60);
}

TEST(FarmRetries, AChunkIsGivenUpOnlyWhenItFailsTheSameWayTwiceInARow) {
  FailureHistory history;
  const std::string broken = "its render exited with status 1\nmorvane: in.0006.exr is cut";
  EXPECT_FALSE(history.failed_again_the_same_way(1, broken)) << "a first failure";
  EXPECT_FALSE(history.failed_again_the_same_way(2, "its task ended as CANCELLED\n"));
  // The failure of chunk 2 in between does not break the row of chunk 1, because each chunk is
  // compared with its own last failure.
  EXPECT_TRUE(history.failed_again_the_same_way(1, broken));
  EXPECT_FALSE(history.failed_again_the_same_way(2, "its task ended as TIMEOUT\n"))
      << "another way";
  // Chunk 2 has now failed as CANCELLED, TIMEOUT, TIMEOUT; only the last two agree, and that is
  // enough.
  EXPECT_TRUE(history.failed_again_the_same_way(2, "its task ended as TIMEOUT\n"));
  EXPECT_FALSE(history.failed_again_the_same_way(3, broken)) << "each chunk on its own";
}

// Words that a shell would split, expand or take for an option.
const char* const kAwkwardWords[] = {"plain", "two words", "it's",  "$HOME",     "`id`",
                                     "$(id)", "a\\b",      "-n",    "",          "line\nbreak",
                                     "*",     "'",         "\"q\"", "; rm -rf x"};

TEST(ShellQuoting, EveryWordReachesTheProgramAsItIs) {
  for (const std::string word : kAwkwardWords) {
    // This printf adds no newline, so the output must equal the word byte for byte, the empty word
    // and the one with a line break included.
    const ProcessResult run = run_process({"sh", "-c", "printf '%s' " + shell_quoted(word)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, word);
  }
}

TEST(ChildProcess, ReportsStatusSignalAndBothStreams) {
  const ProcessResult run = run_process({"sh", "-c", "echo out; echo err >&2; exit 7"});
  EXPECT_EQ(run.status, 7);
  EXPECT_EQ(run.out, "out\n");
  EXPECT_EQ(run.err, "err\n");
  // The shell kills itself here, and a death by signal is reported as 128 plus its number, 15 for
  // SIGTERM.
  EXPECT_EQ(run_process({"sh", "-c", "kill -TERM $$"}).status, 128 + 15);
  // A program that cannot be started throws instead of returning a status.
  EXPECT_THROW(run_process({"/nonexistent/program"}), std::runtime_error);
}

class BatchScript : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps simultaneous runs apart, and the quote and space in the last part make
    // every use of the folder depend on correct quoting.
    folder_ =
        fs::temp_directory_path() / ("morvane-batch-" + std::to_string(getpid())) / "it's here";
    fs::create_directories(folder_);
    // Stands in for morvane: prints its working folder and each argument on a line.
    std::ofstream(folder_ / "args.sh") << "#!/bin/sh\npwd\nfor a; do printf '%s\\n' \"$a\"; done\n";
    // The batch script starts this file as a program, so it needs execute permission.
    fs::permissions(folder_ / "args.sh", fs::perms::owner_all);
  }
  // The parent goes too, since SetUp created both levels.
  void TearDown() override { fs::remove_all(folder_.parent_path()); }

  // The arguments the program gets in task `task`.
  std::string run_task(const ChunkedRender& render, int task) const {
    // The temporary stream closes at the end of this statement, so the script is completely
    // written before the shell reads it.
    std::ofstream(folder_ / "batch.sh") << batch_script(render);
    // The task number is set through env for the child alone, in the variable Slurm gives to array
    // tasks.
    const ProcessResult run = run_process({"env", "SLURM_ARRAY_TASK_ID=" + std::to_string(task),
                                           "sh", (folder_ / "batch.sh").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  // The script name and settings hold spaces, quotes, a dollar sign and backticks, which a shell
  // would alter if any were left unquoted.
  ChunkedRender render(FrameRange range, int chunk) const {
    ChunkedRender r;
    r.program = (folder_ / "args.sh").string();
    r.script = "/scripts/a 'morph' $x.zy";
    r.folder = folder_.string();
    r.settings = {"Frames.file=out dir/`id`.####.png", "Morph.blend=0.5"};
    r.threads = 3;
    r.range = range;
    r.chunk = chunk;
    return r;
  }

  fs::path folder_;
};

TEST_F(BatchScript, TaskRendersItsChunkWithTheArgumentsUntouched) {
  const std::string expected_tail =
      "render\n/scripts/a 'morph' $x.zy\n--frames=5-8\n--threads\n3\n--set\n"
      "Frames.file=out dir/`id`.####.png\n--set\nMorph.blend=0.5\n";
  // Task 1 starts at 1 + 1 * 4 = 5 and so renders 5-8. The first line printed is the working
  // folder, which shows that the script changed to it.
  EXPECT_EQ(run_task(render({1, 10}, 4), 1), folder_.string() + "\n" + expected_tail);
}

TEST_F(BatchScript, FramesOfEachTask) {
  struct Case {
    FrameRange range;
    int chunk, task;
    const char* frames;
  };
  // Task numbers count from 0. For -5 to 3 by 4, task 2 starts at -5 + 2 * 4 = 3 and would end at
  // 6, but the range cuts it to 3-3.
  const Case cases[] = {
      {{1, 10}, 4, 0, "--frames=1-4"},
      {{1, 10}, 4, 2, "--frames=9-10"},  // the last chunk ends with the range
      {{-5, 3}, 4, 0, "--frames=-5--2"},
      {{-5, 3}, 4, 2, "--frames=3-3"},
      {{100, 100}, 1, 0, "--frames=100-100"},
  };
  // The line breaks on both sides make the match cover a whole argument, so 1-4 would not pass for
  // 1-40.
  for (const Case& c : cases)
    EXPECT_THAT(run_task(render(c.range, c.chunk), c.task),
                ::testing::HasSubstr(std::string("\n") + c.frames + "\n"))
        << c.range.first << "-" << c.range.last << " task " << c.task;
}

}  // namespace
}  // namespace morvane
