// SPDX-License-Identifier: Apache-2.0
// Slurm through sbatch, squeue and scancel.
#include "slurm_client.h"

#include <sys/wait.h>

#include <sstream>
#include <stdexcept>

#include "child_process.h"

namespace morvane {

namespace {

// The last line a Slurm command printed: its verdict, after any retries and warnings.
std::string last_line(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // A command that fails without printing anything still gives a phrase to end the error sentence
  // with. The trailing newlines are already gone, so output made only of newlines ends here too.
  if (text.empty()) return "no message";
  return text.substr(text.rfind('\n') + 1);  // from 0 when there is one line: npos + 1
}

}  // namespace

// The whole string must match, so a state outside the list, such as COMPLETING, counts as
// unfinished. Finished does not mean successful: FAILED is final too, and succeeded() tells the
// two apart.
bool ArrayTask::finished() const {
  // Every state in which a task will not run again by itself.
  static const char* const kFinal[] = {"COMPLETED", "FAILED",        "CANCELLED",   "TIMEOUT",
                                       "NODE_FAIL", "PREEMPTED",     "BOOT_FAIL",   "DEADLINE",
                                       "REVOKED",   "OUT_OF_MEMORY", "SPECIAL_EXIT"};
  for (const char* final_state : kFinal)
    if (state == final_state) return true;
  return false;
}

// The line "7|FAILED|256|" gives index 7, state FAILED and exit code 1. A line with fewer than
// three fields, an empty one included, is passed over without ending the loop.
std::vector<ArrayTask> parse_array_tasks(const std::string& squeue_output) {
  std::vector<ArrayTask> tasks;
  std::istringstream lines(squeue_output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string index, state, status;
    if (!std::getline(fields, index, '|') || !std::getline(fields, state, '|') ||
        !std::getline(fields, status, '|'))
      continue;
    ArrayTask task;
    try {
      size_t used = 0;
      task.index = std::stoi(index, &used);
      // For "3-5", stoi reads the 3 and stops with used at 1 of 3 characters, so the range is not
      // mistaken for task 3.
      if (used != index.size()) continue;  // a range of pending tasks: not asked for
      const int wait_status = std::stoi(status);
      // The third field is a raw wait status, not an exit code: 256 means exit status 1 and no
      // signal, while 9 means signal 9 and leaves the exit code 0. That is why succeeded() has to
      // look at both.
      task.exit_code = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 0;
      task.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    } catch (const std::logic_error&) {
      // stoi throws invalid_argument for text without a number and out_of_range for one too large;
      // both are logic_errors, so one bad field drops only its own line.
      continue;
    }
    task.state = state;
    tasks.push_back(task);
  }
  return tasks;
}

std::optional<long> parse_max_array_size(const std::string& scontrol_output) {
  std::istringstream lines(scontrol_output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, equals;
    long value = 0;
    // A line whose third word does not start with a number fails the extraction and is skipped, as
    // is a negative value.
    if (words >> name >> equals >> value && name == "MaxArraySize" && equals == "=" && value >= 0)
      return value;
  }
  return std::nullopt;
}

std::optional<long> SlurmClient::max_array_size() const {
  try {
    const ProcessResult run = run_process({"scontrol", "show", "config"});
    // A scontrol that fails, one that cannot be run and one that prints no such line all give the
    // same answer, none, so callers need no handler here.
    if (run.status != 0) return std::nullopt;
    return parse_max_array_size(run.out);
  } catch (const std::runtime_error&) {
    return std::nullopt;  // no scontrol here: sbatch will say what is wrong
  }
}

std::string SlurmClient::submit(const std::vector<std::string>& options,
                                const std::string& batch_script) const {
  std::vector<std::string> argv{"sbatch", "--parsable"};
  // The options must come before the script, since sbatch hands whatever follows the script's name
  // to the script as its own arguments.
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(batch_script);
  const ProcessResult run = run_process(argv);
  // --parsable prints "JOBID" or "JOBID;CLUSTER".
  const std::string job = run.out.substr(0, run.out.find_first_of(";\n"));
  // Only digits pass as a job id, because the id is later built into the arguments of squeue and
  // scancel. "1234;east" has been cut to "1234" by now; any other text is an error even when the
  // exit status is 0.
  if (run.status != 0 || job.empty() || job.find_first_not_of("0123456789") != std::string::npos)
    throw std::runtime_error("sbatch refused the job array: " + last_line(run.err));
  return job;
}

std::vector<ArrayTask> SlurmClient::tasks(const std::string& job) const {
  // The fields and their "|" suffixes must stay in the order parse_array_tasks splits them.
  // --states=all keeps finished tasks in the answer, which squeue otherwise leaves out.
  const ProcessResult run =
      run_process({"squeue", "--noheader", "--array", "--states=all", "--jobs=" + job,
                   "--Format=ArrayTaskID:|,State:|,exit_code:|"});
  if (run.status != 0) {
    if (run.err.find("Invalid job id") != std::string::npos) return {};
    throw std::runtime_error("squeue cannot report job " + job + ": " + last_line(run.err));
  }
  return parse_array_tasks(run.out);
}

bool SlurmClient::cancel(const std::string& job, std::string& why) const {
  const ProcessResult run = run_process({"scancel", job});
  // Written on success as well, when it is usually "no message", so the return value and not this
  // text tells whether the cancel worked.
  why = last_line(run.err);
  return run.status == 0;
}

}  // namespace morvane
