// SPDX-License-Identifier: Apache-2.0
// The batch script of a farm's tasks.
#include "farm_batch_script.h"

#include <sstream>

namespace morvane {

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string batch_script(const ChunkedRender& render) {
  std::ostringstream text;
  // The task's number picks its frames; the shell's arithmetic is at least
  // as wide as a long, so no frame number overflows.
  text << "#!/bin/sh\n"
       << "# Written by morvane farm: each task of the job array renders one chunk.\n"
       << "cd " << shell_quoted(render.folder) << " || exit 1\n"
       << "first=$((" << render.range.first << " + SLURM_ARRAY_TASK_ID * " << render.chunk << "))\n"
       << "last=$((first + " << render.chunk - 1 << "))\n"
       << "if [ \"$last\" -gt " << render.range.last << " ]; then last=" << render.range.last
       << "; fi\n"
       << "exec " << shell_quoted(render.program) << " render " << shell_quoted(render.script)
       << " \"--frames=$first-$last\" --threads " << render.threads;
  for (const std::string& setting : render.settings) text << " --set " << shell_quoted(setting);
  text << "\n";
  return text.str();
}

}  // namespace morvane
