// SPDX-License-Identifier: Apache-2.0
// The commands the morvane launcher finds in the libraries it loads: the
// program library (render, script, farm: the host's core only), the
// viewer commands' library (draw, view: OpenGL, GLFW and ImGui) and the
// track command's library (track: OpenCV, which no render loads) and the
// suggestions' commands (new, suggest: OpenCV, and dlib where installed). Each
// exports one C function that returns its table; each command returns the
// program's exit status and reports its errors on the standard error stream.
#pragma once

#include "command_requests.h"

namespace morvane {

struct ProgramCommands {
  const char* version;  // the build's MORVANE_VERSION: the launcher refuses another
  int (*render)(const RenderRequest& request);
  int (*script)(const ScriptRequest& request);
  int (*farm)(const FarmRequest& request);
};

struct ViewerCommands {
  const char* version;
  int (*draw)(const DrawRequest& request);
  int (*view)(const ViewRequest& request);
};

struct TrackCommands {
  const char* version;
  int (*track)(const TrackCommandRequest& request);
};

struct SuggestCommands {
  const char* version;
  int (*new_morph)(const NewRequest& request);
  int (*suggest)(const SuggestRequest& request);
};

}  // namespace morvane

// The names the launcher looks up. The program library's table also sets the
// process up for rendering (the BLAS library on the calling thread) the
// first time it is asked for.
extern "C" const morvane::ProgramCommands* morvane_program_commands();
extern "C" const morvane::ViewerCommands* morvane_viewer_commands();
extern "C" const morvane::TrackCommands* morvane_track_commands();
extern "C" const morvane::SuggestCommands* morvane_suggest_commands();
