// SPDX-License-Identifier: Apache-2.0
// What `morvane farm` asks of Slurm, through its commands only (sbatch,
// squeue, scancel, and scontrol for the configuration), so that it works on
// any cluster and needs no accounting database.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morvane {

// One task of a job array as squeue reports it.
struct ArrayTask {
  int index = 0;
  std::string state;  // "PENDING", "RUNNING", "COMPLETED", "FAILED", ...
  int exit_code = 0;  // the exit status of its batch script
  int signal = 0;     // the signal that ended it, or 0
  bool finished() const;
  bool succeeded() const { return state == "COMPLETED" && exit_code == 0 && signal == 0; }
};

// Reads squeue's "INDEX|STATE|WAITSTATUS|" lines; pending tasks come one
// per line with --array. Lines that do not parse are skipped.
std::vector<ArrayTask> parse_array_tasks(const std::string& squeue_output);

// MaxArraySize from `scontrol show config`'s "MaxArraySize = 1001" line:
// array task ids must be below it. None when the text holds no such line.
std::optional<long> parse_max_array_size(const std::string& scontrol_output);

class SlurmClient {
 public:
  // The cluster's MaxArraySize, or none when scontrol cannot tell.
  std::optional<long> max_array_size() const;

  // Submits `batch_script` with `options` (each one sbatch argument);
  // returns the job id. Throws std::runtime_error with sbatch's reason.
  std::string submit(const std::vector<std::string>& options,
                     const std::string& batch_script) const;

  // The tasks of `job` that the controller still knows; empty once it has
  // forgotten the job. Throws when squeue fails for another reason.
  std::vector<ArrayTask> tasks(const std::string& job) const;

  // Cancels every task of `job`; returns false (with scancel's message in
  // `why`) when that failed.
  bool cancel(const std::string& job, std::string& why) const;
};

}  // namespace morvane
