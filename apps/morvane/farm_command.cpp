// SPDX-License-Identifier: Apache-2.0
// The farm road: check the script as a render does, and the chunks against
// the cluster's array limit, write the tasks' batch script, submit the
// chunks as a job array, follow it until every task has ended, check each
// chunk's files, and submit the failed chunks again after a pause, unless a
// chunk failed the same way twice.
#include "farm_command.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "Zy/Host/AtomicFile.h"
#include "Zy/Host/TextFile.h"
#include "farm_batch_script.h"
#include "farm_chunks.h"
#include "farm_retries.h"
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

// A job array's task ids run from 0 and must stay below the cluster's
// MaxArraySize: more chunks than that cannot be one array, and sbatch would
// only say that the array is invalid.
void check_array_size(const FarmPlan& plan, const FarmRequest& request,
                      const std::optional<long>& max_array_size) {
  const auto tasks = static_cast<long long>(plan.chunks.size());
  if (!max_array_size || tasks <= *max_array_size) return;
  if (*max_array_size == 0)
    throw std::runtime_error(
        "This cluster runs no job arrays (its MaxArraySize is 0), and the farm submits its "
        "chunks as one.");
  const long long chunk = (plan.range.count() + *max_array_size - 1) / *max_array_size;
  throw std::runtime_error(
      "The " + frames_text(plan.range) + " in chunks of " + std::to_string(request.chunk) +
      (request.chunk == 1 ? " frame" : " frames") + " make " + std::to_string(tasks) +
      " tasks, more than the " + std::to_string(*max_array_size) +
      " a job array may have on this cluster (its MaxArraySize); use --chunk " +
      std::to_string(chunk) + " or more.");
}

// The log folder, made with any folder above it that is missing; those the
// farm made are removed again if they are left empty (nothing was
// submitted, so no task wrote a log there).
class LogFolder {
 public:
  explicit LogFolder(const fs::path& folder) {
    for (fs::path p = folder; !p.empty() && !fs::exists(p); p = p.parent_path()) {
      made_.push_back(p);
      if (p == p.parent_path()) break;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
      throw std::runtime_error("Cannot make the log folder " + folder.string() + ": " +
                               ec.message() + ".");
  }
  ~LogFolder() {
    for (const fs::path& p : made_) {  // the deepest first; a folder with files stays
      std::error_code ec;
      fs::remove(p, ec);
    }
  }
  LogFolder(const LogFolder&) = delete;
  LogFolder& operator=(const LogFolder&) = delete;

 private:
  std::vector<fs::path> made_;
};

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
    try {
      Zy::Host::write_file_atomically(path_, std::vector<unsigned char>(text.begin(), text.end()));
    } catch (...) {
      std::error_code ec;
      fs::remove(path_, ec);
      throw;
    }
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

// The last `count` lines of a task's log, none when there is no log; a log
// that cannot be read gives the reason as its one line.
std::optional<std::vector<std::string>> last_lines(const fs::path& file, int count) {
  std::error_code missing;
  if (!fs::exists(file, missing)) return std::nullopt;
  std::string log;
  try {
    log = Zy::Host::read_text_file(file.string(), "log");
  } catch (const Zy::Host::TextFileError& e) {
    return std::vector<std::string>{e.what()};
  }
  std::istringstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    if (lines.size() > static_cast<size_t>(count)) lines.erase(lines.begin());
  }
  return lines;
}

std::string log_end_text(const fs::path& file,
                         const std::optional<std::vector<std::string>>& lines) {
  if (!lines) return "  (no log at " + file.string() + ")\n";
  std::string text = "  The end of " + file.string() + ":\n";
  for (const std::string& line : *lines) text += "  | " + line + "\n";
  return text;
}

// What a failure's log says it was: the error the render printed last (or
// the log's last line), which is the same each time an input is broken.
std::string last_error(const std::optional<std::vector<std::string>>& lines) {
  if (!lines) return "";
  for (auto line = lines->rbegin(); line != lines->rend(); ++line)
    if (line->rfind("morvane: ", 0) == 0) return *line;
  for (auto line = lines->rbegin(); line != lines->rend(); ++line)
    if (!line->empty()) return *line;
  return "";
}

// Sleeps, waking early for a signal.
void pause_between_polls() {
  timespec pause{0, kPollMilliseconds * 1000000L};
  nanosleep(&pause, nullptr);
}

// Waits `seconds` before a retry; a signal meanwhile ends the farm (no job
// of it is queued then).
void pause_before_retry(int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (const int signal = interrupt_signal()) {
      const Interrupted stop(signal);
      std::cerr << "morvane: " << stop.what()
                << " while waiting to submit failed chunks again; no job of the farm is queued.\n";
      throw stop;
    }
    pause_between_polls();
  }
}

// "Chunk 3 of 6 (frames 9-12)".
std::string chunk_text(const FarmPlan& plan, int index) {
  return "Chunk " + std::to_string(index + 1) + " of " + std::to_string(plan.chunks.size()) + " (" +
         frames_text(plan.chunks[static_cast<size_t>(index)]) + ")";
}

// "frame 4" or "frames 4-6, 9".
std::string numbered(const std::string& noun, const std::vector<int>& numbers) {
  return noun + (numbers.size() == 1 ? " " : "s ") + runs_text(numbers, ", ");
}

// Chunk indices as the messages count chunks, from 1, in order.
std::vector<int> chunk_numbers(std::vector<int> indices) {
  std::sort(indices.begin(), indices.end());
  for (int& index : indices) ++index;
  return indices;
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
  // chunks that failed, each with how it failed. Throws Interrupted (after
  // cancelling) on a signal.
  std::map<int, std::string> run_array(const std::string& batch_file,
                                       const std::vector<int>& chunks) {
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
  // returns the failed chunks with how each failed.
  std::map<int, std::string> follow(const std::string& job, const std::vector<int>& chunks) {
    std::set<int> waiting(chunks.begin(), chunks.end());
    std::map<int, std::string> failed;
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
        if (std::optional<std::string> how = report(job, task)) failed[task.index] = *how;
      }
      if (!active) break;
      pause_between_polls();
      stop_if_interrupted(job);
    }
    for (const int index : waiting) {
      const std::string fault = "Slurm reports nothing of its task (cancelled before it ran?)";
      std::cerr << chunk_text(plan_, index) << " failed: " << fault << ".\n";
      failed[index] = fault;
    }
    return failed;
  }

  // One line per finished chunk; a failed one's log ends it. Answers how a
  // chunk failed: the fault and the error its log ends with; none when it
  // rendered.
  std::optional<std::string> report(const std::string& job, const ArrayTask& task) {
    const FrameRange& frames = plan_.chunks[static_cast<size_t>(task.index)];
    const std::string fault = fault_of(task, missing_frames(plan_, frames));
    if (fault.empty()) {
      ++done_;
      std::cerr << chunk_text(plan_, task.index) << " rendered; " << done_ << " of "
                << plan_.chunks.size() << " done.\n";
      return std::nullopt;
    }
    const fs::path log =
        plan_.log_folder / ("task-" + job + "_" + std::to_string(task.index) + ".log");
    const auto lines = last_lines(log, kLogLines);
    std::cerr << chunk_text(plan_, task.index) << " failed: " << fault << ".\n"
              << log_end_text(log, lines);
    return fault + "\n" + last_error(lines);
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
    check_array_size(plan, request, SlurmClient().max_array_size());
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
    const LogFolder log_folder(plan.log_folder);
    const BatchFile batch(plan.log_folder, script);
    const InterruptGuard guard;
    Farm farm(request, plan);
    FailureHistory history;
    std::vector<int> given_up;  // failed the same way twice: not submitted again
    int retries_made = 0;
    for (int attempt = 0; attempt <= request.retries && !pending.empty(); ++attempt) {
      if (attempt > 0) {
        const int pause = retry_pause_seconds(attempt);
        std::cerr << "Waiting " << pause << " s before retry " << attempt << " of "
                  << request.retries << ".\n";
        pause_before_retry(pause);
        std::cerr << "Submitting the " << pending.size() << " failed "
                  << (pending.size() == 1 ? "chunk" : "chunks") << " again (retry " << attempt
                  << " of " << request.retries << ").\n";
        retries_made = attempt;
      }
      const std::map<int, std::string> failed = farm.run_array(batch.path(), pending);
      const bool last_round = attempt == request.retries;
      pending.clear();
      for (const auto& [chunk, how] : failed) {
        if (!last_round && history.failed_again_the_same_way(chunk, how)) {
          std::cerr << chunk_text(plan, chunk)
                    << " failed the same way twice; it is not submitted again.\n";
          given_up.push_back(chunk);
        } else {
          pending.push_back(chunk);
        }
      }
    }
    if (pending.empty() && given_up.empty()) {
      std::cerr << "All " << plan.range.count() << " frames of " << request.script
                << " are written.\n";
      return 0;
    }
    std::vector<int> missing, failed_frames;
    pending.insert(pending.end(), given_up.begin(), given_up.end());
    std::sort(pending.begin(), pending.end());
    for (const int index : pending) {
      const FrameRange& chunk = plan.chunks[static_cast<size_t>(index)];
      for (const int frame : missing_frames(plan, chunk)) missing.push_back(frame);
      for (int frame = chunk.first; frame <= chunk.last; ++frame) failed_frames.push_back(frame);
    }
    // Files of a failed chunk that exist may be older than this farm.
    std::cerr << "morvane: " << numbered("frame", missing.empty() ? failed_frames : missing)
              << " of " << request.script << " were not written after " << retries_made
              << (retries_made == 1 ? " retry" : " retries");
    if (!given_up.empty())
      std::cerr << " of " << request.retries << " (" << numbered("chunk", chunk_numbers(given_up))
                << " failed the same way twice, so "
                << (given_up.size() == 1 ? "it was" : "they were") << " not submitted again)";
    std::cerr << "; the tasks' logs are in " << plan.log_folder.string() << ".\n";
    return 1;
  } catch (const Interrupted& e) {
    return e.exit_status();
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace morvane
