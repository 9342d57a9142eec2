// SPDX-License-Identifier: Apache-2.0
// Progress reports of a render.
#include "progress.h"

#include <unistd.h>

#include <iomanip>
#include <ostream>
#include <utility>

namespace morvane {

namespace {
// Counts finished images or steps under one lock and reports them as lines or as a bar redrawn in
// place. Calls that finish a step raise the count and then redraw, while row reports only move the
// bar between two counts. The last drawn permille is shared by the drawing calls: -1 forces the
// next redraw and tells that no bar stands on the current line.
constexpr int kBarWidth = 32;
}

Progress::Style Progress::style_for_standard_error(bool quiet) {
  return quiet ? Style::Quiet : isatty(STDERR_FILENO) ? Style::Bar : Style::Lines;
}

// A count of zero or less becomes 1, because the bar's fraction is divided by it.
Progress::Progress(std::ostream& out, Style style, int64_t images, std::string unit)
    : out_(out),
      style_(style),
      images_(images > 0 ? images : 1),
      unit_(std::move(unit)),
      start_(std::chrono::steady_clock::now()) {}

Progress::~Progress() {
  if (style_ == Style::Bar && drawn_ >= 0) out_ << '\n' << std::flush;
}

void Progress::rows(int done, int total) {
  if (style_ != Style::Bar || total <= 0) return;
  std::lock_guard<std::mutex> hold(lock_);
  // With 1 of 4 images written and 50 of 100 rows done, this is (1 + 0.5) / 4 = 0.375.
  draw_bar((static_cast<double>(written_) + static_cast<double>(done) / total) /
           static_cast<double>(images_));
}

void Progress::written(const std::string& path, int frame) {
  std::lock_guard<std::mutex> hold(lock_);
  ++written_;
  if (style_ == Style::Lines)
    out_ << "Wrote frame " << frame << " to " << path << " (" << written_ << " of " << images_
         << ").\n"
         << std::flush;
  draw_step();
}

void Progress::step(const std::string& line) {
  std::lock_guard<std::mutex> hold(lock_);
  ++written_;
  if (style_ == Style::Lines) out_ << line << std::flush;
  draw_step();
}

void Progress::draw_step() {
  if (style_ != Style::Bar) return;
  drawn_ = -1;  // the count changed even when the bar did not
  draw_bar(static_cast<double>(written_) / static_cast<double>(images_));
}

void Progress::note(const std::string& line) {
  std::lock_guard<std::mutex> hold(lock_);
  if (style_ == Style::Bar && drawn_ >= 0) out_ << '\n';
  out_ << line << std::flush;
  drawn_ = -1;  // the bar is drawn again below the line
}

// Call with the lock held. A fraction of 0.375 gives permille 375, so 375 * 32 / 1000 = 12 marks,
// 20 dots and 37%.
void Progress::draw_bar(double fraction) {
  const int permille = static_cast<int>(fraction * 1000.0);
  if (permille == drawn_) return;
  drawn_ = permille;
  const int filled = permille * kBarWidth / 1000;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  out_ << "\r[" << std::string(static_cast<size_t>(filled), '#')
       << std::string(static_cast<size_t>(kBarWidth - filled), '.') << "] " << std::setw(3)
       << permille / 10 << "%  " << written_ << "/" << images_ << " " << unit_ << "  " << std::fixed
       << std::setprecision(1) << seconds << " s" << std::flush;
}

}  // namespace morvane
