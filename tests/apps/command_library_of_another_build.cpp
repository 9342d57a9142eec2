// SPDX-License-Identifier: Apache-2.0
// A program library of another build, which the launcher must refuse: its
// table says another version, and its commands must never run.
#include <cstdlib>

#include "command_table.h"

namespace {
int never(const morvane::RenderRequest&) {
  std::abort();
}
int never_script(const morvane::ScriptRequest&) {
  std::abort();
}
int never_farm(const morvane::FarmRequest&) {
  std::abort();
}
}  // namespace

extern "C" const morvane::ProgramCommands* morvane_program_commands() {
  static const morvane::ProgramCommands commands{"0.0.0", never, never_script, never_farm};
  return &commands;
}
