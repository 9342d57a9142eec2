// SPDX-License-Identifier: Apache-2.0
// C's stderr through a filter that drops libpng's own lines.
#include "library_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace morvane {

namespace {

constexpr char kPrefix[] = "libpng ";

// Where a line is in the filter, kept per stream (stdio locks the stream
// around each call, so one call at a time reaches it).
struct LineState {
  bool line_start = true;
  bool dropping = false;
};

ssize_t write_filtered(void* cookie, const char* data, size_t size) {
  auto& state = *static_cast<LineState*>(cookie);
  size_t at = 0;
  while (at < size) {
    if (state.line_start) {
      const size_t rest = size - at;
      const size_t n = std::min(rest, sizeof kPrefix - 1);
      state.dropping = n == sizeof kPrefix - 1 && std::memcmp(data + at, kPrefix, n) == 0;
      state.line_start = false;
    }
    const char* newline = static_cast<const char*>(std::memchr(data + at, '\n', size - at));
    const size_t end = newline ? static_cast<size_t>(newline - data) + 1 : size;
    for (size_t from = at; !state.dropping && from < end;) {
      const ssize_t wrote = ::write(STDERR_FILENO, data + from, end - from);
      if (wrote <= 0) break;  // nowhere left to report to
      from += static_cast<size_t>(wrote);
    }
    if (newline) state.line_start = true;
    at = end;
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

void drop_library_lines() {
  // C's stderr is process-wide; so is this filter on it. std::cerr keeps
  // the stream it was made with, and so writes straight through.
  static LineState state;
  cookie_io_functions_t io{};
  io.write = write_filtered;
  FILE* filtered = fopencookie(&state, "w", io);
  if (!filtered) return;
  std::setvbuf(filtered, nullptr, _IOLBF, BUFSIZ);  // whole lines reach the filter
  stderr = filtered;
}

}  // namespace morvane
