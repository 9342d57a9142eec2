// SPDX-License-Identifier: Apache-2.0
// The morvane program: a thin launcher. It parses the command line, then
// loads the library that runs the command: the program library for render,
// script and farm (the host's core, no window or OpenGL library), the viewer
// commands' library for draw and view, the track command's library for track,
// the suggestions' commands for new and suggest. --help and usage errors load
// none.
#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>
#include <string>

#include "blas_environment.h"
#include "command_library.h"
#include "command_line.h"
#include "library_lines.h"

namespace {

const char* const kFooter =
    "Plug-ins are loaded from the folders of ZY_PLUGIN_PATH (':'-separated), then from\n"
    "lib/morvane/plugins next to the installed program (build/plugins in a build tree).\n"
    "The script format is described in docs/script-format.md.";

}  // namespace

int main(int argc, char** argv) {
  morvane::keep_blas_threads_from_starting();
  // A file size limit then fails the write that passes it (and the write is
  // cleaned up) instead of ending the process with a partial file left.
  std::signal(SIGXFSZ, SIG_IGN);
  morvane::drop_library_lines();
  CLI::App app{
      "Renders Morvane scripts from the command line and prints them as the host saves them."};
  app.name("morvane");
  app.footer(kFooter);
  app.require_subcommand(1);
  app.set_version_flag("--version", "morvane " MORVANE_VERSION);

  morvane::RenderRequest render;
  CLI::App* render_app = morvane::add_render_command(app, render);
  morvane::ScriptRequest script;
  CLI::App* script_app = morvane::add_script_command(app, script);
  morvane::ViewRequest view;
  CLI::App* view_app = morvane::add_view_command(app, view);
  morvane::FarmRequest farm;
  CLI::App* farm_app = morvane::add_farm_command(app, farm);
  morvane::DrawRequest draw;
  CLI::App* draw_app = morvane::add_draw_command(app, draw);
  morvane::TrackCommandRequest track;
  CLI::App* track_app = morvane::add_track_command(app, track);
  morvane::NewRequest new_morph;
  CLI::App* new_app = morvane::add_new_command(app, new_morph);
  morvane::SuggestRequest suggest;
  CLI::App* suggest_app = morvane::add_suggest_command(app, suggest);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return morvane::report_usage_error(app, e);
  }

  try {
    if (view_app->parsed()) return morvane::viewer_commands().view(view);
    if (draw_app->parsed()) return morvane::viewer_commands().draw(draw);
    if (farm_app->parsed()) return morvane::program_commands().farm(farm);
    if (render_app->parsed()) return morvane::program_commands().render(render);
    if (script_app->parsed()) return morvane::program_commands().script(script);
    if (track_app->parsed()) return morvane::track_commands().track(track);
    if (new_app->parsed()) return morvane::suggest_commands().new_morph(new_morph);
    if (suggest_app->parsed()) return morvane::suggest_commands().suggest(suggest);
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << e.what() << '\n';
  }
  return 1;
}
