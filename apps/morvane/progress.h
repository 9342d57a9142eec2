// SPDX-License-Identifier: Apache-2.0
// What a render or a track tells the person running it: a progress bar on
// a terminal, one plain line per written file or tracked frame otherwise,
// nothing when quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>

namespace morvane {

class Progress {
 public:
  enum class Style { Quiet, Lines, Bar };
  // What the standard error stream takes: nothing when `quiet`, a bar on a
  // terminal, lines otherwise.
  static Style style_for_standard_error(bool quiet);

  // `out` is where the reports go; `images` is the number of files to write
  // (or of the steps named `unit` in the bar, such as frames to track).
  // The calls below may come from different threads.
  Progress(std::ostream& out, Style style, int64_t images, std::string unit = "images");
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Rows of the image being rendered.
  void rows(int done, int total);
  // An image was written (to its final name).
  void written(const std::string& path, int frame);
  // A step was done; `line` (ending in a newline) says which, in the Lines style.
  void step(const std::string& line);
  // A line of its own (ending in a newline), between the reports.
  void note(const std::string& line);

 private:
  void draw_bar(double fraction);
  // After a step, with the lock held: the bar with the new count.
  void draw_step();

  std::mutex lock_;
  std::ostream& out_;
  Style style_;
  int64_t images_;
  std::string unit_;
  int64_t written_ = 0;
  int drawn_ = -1;  // the bar's last permille, to redraw only on change
  std::chrono::steady_clock::time_point start_;
};

}  // namespace morvane
