// SPDX-License-Identifier: Apache-2.0
// `morvane farm` on a private Slurm cluster of this machine, which the
// farm_cluster test fixture starts (scripts/local-slurm up) and always stops.
// Tests that must catch a task before it runs submit to a partition of their
// own that they hold down meanwhile.
#include <gmock/gmock.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "program_runner.h"

namespace morvane_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kExample = MORVANE_EXAMPLES "/morph.zy";

// The standard output of a Slurm command (or any shell command).
std::string shell_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

template <typename Condition>
bool wait_until(Condition condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// A partition of the cluster's node that runs nothing until released; its
// jobs are cancelled and it is deleted when it goes.
class HeldPartition {
 public:
  explicit HeldPartition(std::string name) : name_(std::move(name)) {
    EXPECT_EQ(
        std::system(("scontrol create PartitionName=" + name_ + " Nodes=ALL State=DOWN").c_str()),
        0);
  }
  ~HeldPartition() {
    std::system(("scancel --partition=" + name_).c_str());
    wait_until([&] { return job().empty(); });
    std::system(("scontrol delete PartitionName=" + name_).c_str());
  }
  HeldPartition(const HeldPartition&) = delete;
  HeldPartition& operator=(const HeldPartition&) = delete;

  const std::string& name() const { return name_; }
  void release() const {
    EXPECT_EQ(std::system(("scontrol update PartitionName=" + name_ + " State=UP").c_str()), 0);
  }
  // The id of the job array waiting or running in it, or "".
  std::string job() const {
    std::string id = shell_output("squeue --noheader --partition=" + name_ + " --format=%F");
    return id.substr(0, id.find('\n'));
  }

 private:
  std::string name_;
};

class FarmTest : public ProgramTest {
 protected:
  static void SetUpTestSuite() { setenv("SLURM_CONF", FARM_SLURM_CONF, 1); }

  // `morvane ARGS` started in the test folder; its output goes to files.
  pid_t start_morvane(const std::string& args) const {
    const std::string command =
        "cd '" + path("") + "' && exec '" MORVANE_PROGRAM "' " + args + " > .bg.out 2> .bg.err";
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  RunResult finish(pid_t pid) const {
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read_file(".bg.out");
    run.err = read_file(".bg.err");
    return run;
  }

  std::string frames(const std::string& folder) const { return path(folder + "/morph.####.png"); }
  // seq.zy: frames 1-12 of a sequence whose frame 6 ends halfway: its
  // header passes the checks before the first pixel, its pixels fail every
  // render of it.
  void write_sequence_cut_at_frame_6() const {
    char name[32];
    for (int n = 1; n <= 12; ++n) {
      std::snprintf(name, sizeof name, "in.%04d.exr", n);
      write_coded_image(name, 16, 8, static_cast<float>(n));
    }
    std::filesystem::resize_file(path("in.0006.exr"),
                                 std::filesystem::file_size(path("in.0006.exr")) / 2);
    write_file("seq.zy",
               "Root { first_frame 1 last_frame 12 }\nRead { name A file in.####.exr }\n"
               "Write { name Out inputs {A} file out/f.####.exr }\n");
  }
  std::string frame(const std::string& folder, int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "/morph.%04d.png", n);
    return folder + name;
  }
};

// A background morvane that a failed assertion leaves behind is killed, by its pid.
class Running {
 public:
  explicit Running(pid_t pid) : pid_(pid) {}
  ~Running() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  pid_t pid() const { return pid_; }
  // Hands the process over to be waited for.
  pid_t release() { return std::exchange(pid_, -1); }

 private:
  pid_t pid_;
};

TEST_F(FarmTest, ExampleIsByteIdenticalToALocalRender) {
  const RunResult farm =
      morvane("farm '" + kExample +
              "' --chunk 4 --max-running 4 --set 'Frames.file=" + frames("farm") + "'");
  ASSERT_EQ(farm.status, 0) << farm.err;
  EXPECT_THAT(farm.err, HasSubstr("Chunk 6 of 6 (frames 21-24) rendered"));
  EXPECT_THAT(farm.err, HasSubstr("All 24 frames of"));
  const RunResult local =
      morvane("render '" + kExample + "' --quiet --set 'Frames.file=" + frames("local") + "'");
  ASSERT_EQ(local.status, 0) << local.err;
  for (int n = 1; n <= 24; ++n) {
    const std::string rendered = read_file(frame("farm", n));
    EXPECT_FALSE(rendered.empty()) << frame("farm", n);
    EXPECT_EQ(rendered, read_file(frame("local", n))) << "frame " << n;
  }
  // One log per chunk, hidden next to the outputs.
  int logs = 0;
  for (const std::string& file : files()) logs += file.rfind("farm/.morvane-farm/task-", 0) == 0;
  EXPECT_EQ(logs, 6);
}

TEST_F(FarmTest, ChunkWhoseTaskWasCancelledIsSubmittedAgain) {
  const HeldPartition partition("farm_retry");
  Running farm(start_morvane("farm '" + kExample + "' --chunk 4 --partition " + partition.name() +
                             " --set 'Frames.file=" + frames("out") + "'"));
  std::string job;
  ASSERT_TRUE(wait_until([&] { return !(job = partition.job()).empty(); }));
  // Chunk 3 (frames 9-12) is cancelled before it runs, as an operator would.
  ASSERT_EQ(std::system(("scancel " + job + "_2").c_str()), 0);
  partition.release();
  const RunResult run = finish(farm.release());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("Chunk 3 of 6 (frames 9-12) failed"));
  EXPECT_THAT(run.err, HasSubstr("Submitting the 1 failed chunk again (retry 1 of 2)"));
  const RunResult local =
      morvane("render '" + kExample +
              "' --quiet --frames 9-12 --set 'Frames.file=" + frames("local") + "'");
  ASSERT_EQ(local.status, 0) << local.err;
  for (int n = 1; n <= 24; ++n) EXPECT_FALSE(read_file(frame("out", n)).empty()) << "frame " << n;
  for (int n = 9; n <= 12; ++n) EXPECT_EQ(read_file(frame("out", n)), read_file(frame("local", n)));
}

TEST_F(FarmTest, ChunkThatKeepsFailingMakesItFailNamingTheMissingFrames) {
  write_sequence_cut_at_frame_6();
  const RunResult run = morvane("farm seq.zy --chunk 4 --max-running 4 --retries 1");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("morvane: frames 6-8 of seq.zy were not written after 1 retry"));
  EXPECT_THAT(run.err,
              HasSubstr("Chunk 2 of 3 (frames 5-8) failed: its render exited with status 1"));
  EXPECT_THAT(run.err, HasSubstr("Submitting the 1 failed chunk again (retry 1 of 1)"));
  // The failed task's last log lines say why.
  EXPECT_THAT(run.err, ::testing::ContainsRegex("\\| morvane: .*in\\.0006\\.exr"));
  char name[32];
  for (int n = 1; n <= 12; ++n) {
    std::snprintf(name, sizeof name, "out/f.%04d.exr", n);
    EXPECT_EQ(read_file(name).empty(), n >= 6 && n <= 8) << name;
  }
}

// A chunk that fails twice the same way (the same fault, the same error at
// the end of its log) fails every time: the farm waits before the retry,
// then stops without using the retries left.
TEST_F(FarmTest, ChunkThatFailsTheSameWayTwiceIsNotSubmittedAgain) {
  write_sequence_cut_at_frame_6();
  const RunResult run = morvane("farm seq.zy --chunk 4 --max-running 4 --retries 4");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("Waiting 2 s before retry 1 of 4.\n"
                                 "Submitting the 1 failed chunk again (retry 1 of 4).\n"));
  EXPECT_THAT(run.err, HasSubstr("Chunk 2 of 3 (frames 5-8) failed the same way twice; it is not "
                                 "submitted again.\n"));
  EXPECT_THAT(run.err, Not(HasSubstr("retry 2 of 4")));
  EXPECT_THAT(run.err, HasSubstr("morvane: frames 6-8 of seq.zy were not written after 1 retry of "
                                 "4 (chunk 2 failed the same way twice, so it was not submitted "
                                 "again); the tasks' logs are in "));
  size_t submissions = 0;
  for (size_t at = run.err.find("Submitted Slurm job"); at != std::string::npos;
       at = run.err.find("Submitted Slurm job", at + 1))
    ++submissions;
  EXPECT_EQ(submissions, 2u);
}

TEST_F(FarmTest, DryRunPrintsTheSubmissionAndSubmitsNothing) {
  const RunResult run = morvane("farm '" + kExample +
                                "' --dry-run --chunk 4 --max-running 4 "
                                "--partition local --set 'Frames.file=" +
                                frames("dry") + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string sbatch = run.out.substr(0, run.out.find('\n'));
  EXPECT_THAT(sbatch, HasSubstr("'--array=0-5%4'"));
  EXPECT_THAT(sbatch, HasSubstr("'--partition=local'"));
  // Nothing made, nothing in the queue from this folder.
  EXPECT_THAT(files(), ::testing::IsEmpty());
  EXPECT_THAT(shell_output("squeue --noheader --states=all --format=%Z"),
              Not(HasSubstr(path("dry"))));
  // The printed batch script is the real one: run as task 1, it renders frames 5-8.
  write_file("task.sh", run.out.substr(run.out.find('\n') + 1));
  ASSERT_EQ(
      std::system(
          ("cd '" + path("") + "' && SLURM_ARRAY_TASK_ID=1 sh task.sh > /dev/null 2>&1").c_str()),
      0);
  std::vector<std::string> written;
  for (const std::string& file : files())
    if (file != "task.sh") written.push_back(file);
  EXPECT_EQ(written, (std::vector<std::string>{"dry/morph.0005.png", "dry/morph.0006.png",
                                               "dry/morph.0007.png", "dry/morph.0008.png"}));
}

TEST_F(FarmTest, ScriptThatCannotRenderIsRefusedBeforeAnythingIsSubmitted) {
  write_file("seq.zy",
             "Root { first_frame 1 last_frame 3 }\nRead { name A file missing.####.exr }\n"
             "Write { name Out inputs {A} file out/f.####.png }\n");
  const RunResult run = morvane("farm seq.zy --chunk 1");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "morvane: Node A: Cannot read the image missing.0001.exr: no such file.\n");
  EXPECT_EQ(files(), std::vector<std::string>{"seq.zy"});  // no log folder: nothing was submitted
}

TEST_F(FarmTest, RefusedSubmissionIsReportedWithSlurmsReason) {
  const RunResult run =
      morvane("farm '" + kExample +
              "' --partition no_such_partition --set 'Frames.file=" + frames("out") + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "morvane: sbatch refused the job array: sbatch: error: Batch job submission failed: "
            "Invalid partition name specified\n");
  // The folders made for the logs are gone again: nothing ran to fill them.
  EXPECT_FALSE(std::filesystem::exists(path("out")));
}

// More chunks than a job array may have on the cluster (MaxArraySize, 1001
// unless configured) are refused before anything is made or submitted,
// with the chunk size that fits.
TEST_F(FarmTest, MoreChunksThanTheClusterArrayLimitAreRefusedWithTheChunkThatFits) {
  const std::string config = shell_output("scontrol show config");
  const size_t at = config.find("MaxArraySize");
  ASSERT_NE(at, std::string::npos) << config;
  const long limit = std::stol(config.substr(config.find('=', at) + 1));
  const long frames = 2 * limit - 2;  // chunks of 1 are too many, chunks of 2 fit
  const RunResult run =
      morvane("farm '" + kExample + "' --chunk 1 --frames 1-" + std::to_string(frames) +
              " --set 'Frames.file=" + this->frames("out") + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "morvane: The frames 1-" + std::to_string(frames) +
                         " in chunks of 1 frame make " + std::to_string(frames) +
                         " tasks, more than the " + std::to_string(limit) +
                         " a job array may have on this cluster (its MaxArraySize); use --chunk "
                         "2 or more.\n");
  EXPECT_FALSE(std::filesystem::exists(path("out")));
  EXPECT_THAT(shell_output("squeue --noheader --states=all --format=%Z"), Not(HasSubstr(path(""))));
  const RunResult dry =
      morvane("farm '" + kExample + "' --dry-run --chunk 2 --frames 1-" + std::to_string(frames) +
              " --set 'Frames.file=" + this->frames("out") + "'");
  EXPECT_EQ(dry.status, 0) << dry.err;
}

TEST_F(FarmTest, SignalCancelsTheJobArrayAndExitsWithTheShellsStatus) {
  const std::pair<int, int> signals[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const auto& [signal, status] : signals) {
    const HeldPartition partition("farm_signal");
    Running farm(start_morvane("farm '" + kExample + "' --partition " + partition.name() +
                               " --set 'Frames.file=" + frames("out") + "'"));
    std::string job;
    ASSERT_TRUE(wait_until([&] { return !(job = partition.job()).empty(); }));
    kill(farm.pid(), signal);
    const RunResult run = finish(farm.release());
    EXPECT_EQ(run.status, status);
    // One line after the submission's, and the array is gone from the queue.
    const std::string after = run.err.substr(run.err.find(".\n") + 2);
    EXPECT_EQ(after, "morvane: interrupted by " +
                         std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") +
                         "; cancelled Slurm job " + job + ".\n");
    EXPECT_TRUE(wait_until([&] { return partition.job().empty(); }))
        << "job " << job << " still queued";
  }
}

}  // namespace
}  // namespace morvane_test
