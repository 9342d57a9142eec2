// SPDX-License-Identifier: Apache-2.0
// Reading the next frame's files ahead of its render.
#include "read_ahead.h"

#include <chrono>

#include "interrupt.h"

namespace morvane {

using namespace Zy::Host;

ReadAhead::~ReadAhead() {
  if (reading_.valid()) reading_.wait();
}

void ReadAhead::start(const std::vector<ReadOp*>& reads, int next_frame) {
  std::vector<Job> jobs;
  for (ReadOp* read : reads) {
    const ReadOp::Rows rows = read->rows_read();
    if (rows.y < rows.t)
      jobs.push_back({read, read->file_for_frame(next_frame), read->colorspace, rows, {}});
  }
  if (jobs.empty()) return;
  // The thread sees only the paths, colour spaces and rows, never the nodes.
  reading_ = std::async(std::launch::async, [jobs = std::move(jobs), this]() mutable {
    const auto start = std::chrono::steady_clock::now();
    for (Job& job : jobs) {
      try {
        job.image = read_image_rows(job.path, job.rows.y, job.rows.t, job.colour_space);
        job.ok = true;
      } catch (const std::exception&) {
        job.ok = false;  // read again, and reported, by the node itself
      }
    }
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return std::move(jobs);
  });
}

void ReadAhead::offer() {
  if (!reading_.valid()) return;
  while (reading_.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    throw_if_interrupted();
  for (Job& job : reading_.get())
    if (job.ok) job.read->offer(job.path, std::move(job.image));
}

}  // namespace morvane
