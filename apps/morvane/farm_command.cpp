// SPDX-License-Identifier: Apache-2.0
// The farm road: check the script as a render does, write the tasks' batch
// script, submit the chunks as a job array, follow it until every task has
// ended, check each chunk's files, and submit the failed chunks again.
#include "farm_command.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "farm_batch_script.h"
#include "farm_chunks.h"
#include "interrupt.h"
#include "render_check.h"
#include "session.h"
#include "slurm_client.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// How often squeue is asked; a task's chunk takes seconds at least.
constexpr long kPollMilliseconds = 500;
constexpr int kLogLines = 5;  // of a failed chunk's log, printed
// squeue failing this many times in a row (a minute) ends the farm.
constexpr int kSqueueFailures = 120;

struct FarmPlan {
  FrameRange range;
  std::vector<FrameRange> chunks;
  std::vector<std::vector<std::string>> files;  // of each frame from range.first on
  fs::path log_folder;
  ChunkedRender render;
};

FarmPlan plan_farm(const FarmRequest& request) {
  const Session session;
  const auto graph = session.load(request.script, request.settings);
  const CheckedRender checked = check_render(*graph, request.frames, request.script);

  FarmPlan plan;
  plan.range = checked.range;
  plan.chunks = split_into_chunks(plan.range, request.chunk);
  for (int frame = plan.range.first; frame <= plan.range.last; ++frame) {
    Zy::Image::OutputContext context;
    context.setFrame(frame);
    store_knobs(*graph, context);
    std::vector<std::string> files;
    for (const Zy::Host::WriteOp* write : checked.writes)
      files.push_back(fs::absolute(write->file_for_frame(frame)).lexically_normal().string());
    plan.files.push_back(std::move(files));
  }
  // Hidden next to the outputs, so that every machine that writes them can write the logs.
  plan.log_folder = fs::path(plan.files.front().front()).parent_path() / ".morvane-farm";
  plan.render.program = fs::read_symlink("/proc/self/exe").string();
  plan.render.script = fs::absolute(request.script).lexically_normal().string();
  plan.render.folder = fs::current_path().string();
  plan.render.settings = request.settings;
  plan.render.threads = request.threads;
  plan.render.range = plan.range;
  plan.render.chunk = request.chunk;
  return plan;
}

std::vector<int> missing_frames(const FarmPlan& plan, const FrameRange& chunk) {
  std::vector<int> missing;
  for (int frame = chunk.first; frame <= chunk.last; ++frame)
    for (const std::string& file : plan.files[static_cast<size_t>(frame - plan.range.first)]) {
      std::error_code ec;
      if (!fs::is_regular_file(file, ec)) {
        missing.push_back(frame);
        break;
      }
    }
  return missing;
}

std::string frames_text(const FrameRange& frames) {
  return frames.count() == 1
             ? "frame " + std::to_string(frames.first)
             : "frames " + std::to_string(frames.first) + "-" + std::to_string(frames.last);
}

std::vector<std::string> sbatch_options(const FarmRequest& request, const FarmPlan& plan,
                                        const std::vector<int>& chunks) {
  std::string array = "--array=" + runs_text(chunks, ",");
  if (request.max_running > 0) array += "%" + std::to_string(request.max_running);
  std::vector<std::string> options{
      "--job-name=morvane-farm:" + fs::path(request.script).filename().string(), array,
      // Relative to --chdir, so that no character of the folder's name is
      // taken for one of sbatch's file name patterns.
      "--chdir=" + plan.log_folder.string(), "--output=task-%A_%a.log"};
  if (!request.partition.empty()) options.push_back("--partition=" + request.partition);
  if (request.threads > 0) options.push_back("--cpus-per-task=" + std::to_string(request.threads));
  return options;
}

// The batch script, kept while the farm runs (resubmissions read it again).
class BatchFile {
 public:
  BatchFile(const fs::path& folder, const std::string& text) {
    std::string name = (folder / "farm-XXXXXX.sh").string();
    const int fd = mkstemps(name.data(), 3);
    if (fd < 0)
      throw std::runtime_error("Cannot write the batch script in " + folder.string() + ".");
    close(fd);
    path_ = name;
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("Cannot write the batch script " + path_ + ".");
  }
  ~BatchFile() {
    std::error_code ec;
    fs::remove(path_, ec);
  }
  BatchFile(const BatchFile&) = delete;
  BatchFile& operator=(const BatchFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string last_lines(const fs::path& file, int count) {
  std::ifstream in(file);
  if (!in) return "  (no log at " + file.string() + ")\n";
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    if (lines.size() > static_cast<size_t>(count)) lines.erase(lines.begin());
  }
  std::string text = "  The end of " + file.string() + ":\n";
  for (const std::string& line : lines) text += "  | " + line + "\n";
  return text;
}

// Sleeps, waking early for a signal.
void pause_between_polls() {
  timespec pause{0, kPollMilliseconds * 1000000L};
  nanosleep(&pause, nullptr);
}

// "frame 4" or "frames 4-6, 9".
std::string numbered(const std::string& noun, const std::vector<int>& numbers) {
  return noun + (numbers.size() == 1 ? " " : "s ") + runs_text(numbers, ", ");
}

// Why a finished task's chunk is not complete, or empty when it is.
std::string fault_of(const ArrayTask& task, const std::vector<int>& missing) {
  if (task.state != "COMPLETED" && task.state != "FAILED")
    return "its task ended as " + task.state;  // cancelled, timed out, its node failed, ...
  if (task.signal != 0) return "its task was ended by signal " + std::to_string(task.signal);
  if (task.exit_code != 0) return "its render exited with status " + std::to_string(task.exit_code);
  if (!missing.empty())
    return "its task finished, but " + numbered("frame", missing) +
           (missing.size() == 1 ? " is missing" : " are missing");
  return "";
}

class Farm {
 public:
  Farm(const FarmRequest& request, FarmPlan plan) : request_(request), plan_(std::move(plan)) {}

  // Submits `chunks` as one array, follows it to its end and returns the
  // chunks that failed. Throws Interrupted (after cancelling) on a signal.
  std::vector<int> run_array(const std::string& batch_file, const std::vector<int>& chunks) {
    const std::string job = slurm_.submit(sbatch_options(request_, plan_, chunks), batch_file);
    std::cerr << "Submitted Slurm job " << job << ": " << chunks.size()
              << (chunks.size() == 1 ? " chunk" : " chunks") << " of " << plan_.chunks.size()
              << ".\n";
    stop_if_interrupted(job);
    try {
      return follow(job, chunks);
    } catch (const Interrupted&) {
      throw;
    } catch (const std::exception& e) {
      // Tasks nobody follows would go on writing frames.
      std::string why;
      const bool cancelled = slurm_.cancel(job, why);
      throw std::runtime_error(std::string(e.what()) +
                               (cancelled ? " Cancelled" : " Could not cancel") + " Slurm job " +
                               job + (cancelled ? "." : ": " + why + "."));
    }
  }

 private:
  // Waits until no task of `job` is left to run, reporting each as it ends;
  // returns the failed chunks.
  std::vector<int> follow(const std::string& job, const std::vector<int>& chunks) {
    std::set<int> waiting(chunks.begin(), chunks.end());
    std::vector<int> failed;
    int squeue_failures = 0;
    for (;;) {
      std::vector<ArrayTask> tasks;
      try {
        tasks = slurm_.tasks(job);
        squeue_failures = 0;
      } catch (const std::runtime_error&) {
        // A controller that is busy or restarting answers again soon.
        if (++squeue_failures == kSqueueFailures) throw;
        pause_between_polls();
        stop_if_interrupted(job);
        continue;
      }
      bool active = false;
      for (const ArrayTask& task : tasks) {
        if (!task.finished()) {
          active = true;
          continue;
        }
        if (waiting.erase(task.index) == 0) continue;  // reported already
        if (!report(job, task)) failed.push_back(task.index);
      }
      if (!active) break;
      pause_between_polls();
      stop_if_interrupted(job);
    }
    for (const int index : waiting) {
      std::cerr << chunk_text(index)
                << " failed: Slurm reports nothing of its task (cancelled before it ran?).\n";
      failed.push_back(index);
    }
    std::sort(failed.begin(), failed.end());
    return failed;
  }

  // One line per finished chunk; a failed one's log ends it.
  bool report(const std::string& job, const ArrayTask& task) {
    const FrameRange& frames = plan_.chunks[static_cast<size_t>(task.index)];
    const std::string fault = fault_of(task, missing_frames(plan_, frames));
    if (fault.empty()) {
      ++done_;
      std::cerr << chunk_text(task.index) << " rendered; " << done_ << " of " << plan_.chunks.size()
                << " done.\n";
      return true;
    }
    std::cerr << chunk_text(task.index) << " failed: " << fault << ".\n"
              << last_lines(
                     plan_.log_folder / ("task-" + job + "_" + std::to_string(task.index) + ".log"),
                     kLogLines);
    return false;
  }

  // "Chunk 3 of 6 (frames 9-12)".
  std::string chunk_text(int index) const {
    return "Chunk " + std::to_string(index + 1) + " of " + std::to_string(plan_.chunks.size()) +
           " (" + frames_text(plan_.chunks[static_cast<size_t>(index)]) + ")";
  }

  void stop_if_interrupted(const std::string& job) const {
    if (interrupt_signal() == 0) return;
    std::string why;
    const bool cancelled = slurm_.cancel(job, why);
    const Interrupted stop(interrupt_signal());
    std::cerr << "morvane: " << stop.what() << "; "
              << (cancelled ? "cancelled Slurm job " + job
                            : "could not cancel Slurm job " + job + ": " + why)
              << ".\n";
    throw stop;
  }

  const FarmRequest& request_;
  const FarmPlan plan_;
  SlurmClient slurm_;
  size_t done_ = 0;
};

}  // namespace

int run_farm(const FarmRequest& request) {
  try {
    FarmPlan plan = plan_farm(request);
    std::vector<int> pending(plan.chunks.size());
    for (size_t i = 0; i < pending.size(); ++i) pending[i] = static_cast<int>(i);
    const std::string script = batch_script(plan.render);
    if (request.dry_run) {
      std::string line = "sbatch --parsable";
      for (const std::string& option : sbatch_options(request, plan, pending))
        line += " " + shell_quoted(option);
      std::cout << line << " " << shell_quoted((plan.log_folder / "farm-XXXXXX.sh").string())
                << "\n"
                << script;
      return 0;
    }
    std::error_code ec;
    fs::create_directories(plan.log_folder, ec);
    if (ec)
      throw std::runtime_error("Cannot make the log folder " + plan.log_folder.string() + ": " +
                               ec.message() + ".");
    const BatchFile batch(plan.log_folder, script);
    const InterruptGuard guard;
    Farm farm(request, plan);
    for (int attempt = 0; attempt <= request.retries && !pending.empty(); ++attempt) {
      if (attempt > 0)
        std::cerr << "Submitting the " << pending.size() << " failed "
                  << (pending.size() == 1 ? "chunk" : "chunks") << " again (retry " << attempt
                  << " of " << request.retries << ").\n";
      pending = farm.run_array(batch.path(), pending);
    }
    if (pending.empty()) {
      std::cerr << "All " << plan.range.count() << " frames of " << request.script
                << " are written.\n";
      return 0;
    }
    std::vector<int> missing, failed_frames;
    for (const int index : pending) {
      const FrameRange& chunk = plan.chunks[static_cast<size_t>(index)];
      for (const int frame : missing_frames(plan, chunk)) missing.push_back(frame);
      for (int frame = chunk.first; frame <= chunk.last; ++frame) failed_frames.push_back(frame);
    }
    // Files of a failed chunk that exist may be older than this farm.
    std::cerr << "morvane: " << numbered("frame", missing.empty() ? failed_frames : missing)
              << " of " << request.script << " were not written after " << request.retries
              << (request.retries == 1 ? " retry" : " retries") << "; the tasks' logs are in "
              << plan.log_folder.string() << ".\n";
    return 1;
  } catch (const Interrupted& e) {
    return e.exit_status();
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace morvane
