// SPDX-License-Identifier: Apache-2.0
// The morvane program: renders scripts and prints them as the host saves them.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "draw_command.h"
#include "farm_command.h"
#include "frame_range.h"
#include "library_lines.h"
#include "render_command.h"
#include "script_command.h"
#include "serial_blas.h"
#include "view_command.h"

namespace {

const char* const kFooter =
    "Plug-ins are loaded from the folders of ZY_PLUGIN_PATH (':'-separated), then from\n"
    "lib/morvane/plugins next to the installed program (build/plugins in a build tree).\n"
    "The script format is described in docs/script-format.md.";

}  // namespace

int main(int argc, char** argv) {
  morvane::use_serial_blas();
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
  std::string frames;
  CLI::App* render_app = app.add_subcommand("render",
                                            "Renders every Write node of SCRIPT for every frame; "
                                            "exits with 0 only when every frame was written.");
  render_app->add_option("SCRIPT", render.script, "The script to render.")->required();
  render_app->add_option(
      "--frames,-f", frames,
      "The frames to render: A-B, or one frame A (default: the Root node's range, or frame 1).");
  render_app
      ->add_option("--threads,-j", render.threads,
                   "Threads to render rows on, 0 to " + std::to_string(morvane::kMaxThreads) +
                       " (default 0: every core).")
      ->check(CLI::Range(0, morvane::kMaxThreads));
  render_app
      ->add_option("--proxy", render.proxy,
                   "Renders at this scale S, 0 < S <= 1, for a quick look: each image is S times "
                   "the format, each side rounded to the nearest pixel (default 1).")
      ->check(CLI::Validator(
          [](const std::string& text) -> std::string {
            const double scale = std::atof(text.c_str());
            return scale > 0 && scale <= 1 ? "" : "the scale must be above 0 and at most 1";
          },
          "SCALE in (0, 1]"));
  render_app
      ->add_option("--set,-s", render.settings,
                   "Sets a knob before rendering, e.g. --set Morvane1.blend=0.5; repeatable.")
      ->allow_extra_args(false);
  render_app->add_flag("--quiet,-q", render.quiet, "Prints nothing but errors.");
  render_app->add_flag("--timing", render.timing,
                       "Prints the read, render and write time of every image (files are read "
                       "and written while other frames render).");

  std::string script;
  std::vector<std::string> settings;
  CLI::App* script_app = app.add_subcommand("script",
                                            "Prints SCRIPT as the host saves it: every node with "
                                            "every knob that differs from its default.");
  script_app->add_option("SCRIPT", script, "The script to read.")->required();
  script_app->add_option("--set,-s", settings, "Sets a knob before printing; repeatable.")
      ->allow_extra_args(false);

  morvane::ViewRequest view;
  CLI::App* view_app = app.add_subcommand(
      "view", "Opens SCRIPT in a window to draw, edit and animate the curves and save the script.");
  view_app->add_option("SCRIPT", view.script, "The script to open.")->required();
  view_app->add_option("--node,-n", view.node,
                       "The node shown first (default: the first that is not a Read or Write).");
  view_app->add_option("--width", view.width, "The window's width in pixels.")
      ->check(CLI::Range(400, 16384));
  view_app->add_option("--height", view.height, "The window's height in pixels.")
      ->check(CLI::Range(300, 16384));
  view_app
      ->add_option("--zoom", view.zoom,
                   "The first view's zoom, viewer pixels per image pixel (default: fit).")
      ->check(CLI::Range(1.0 / 64, 64.0));
  view_app->add_flag("--timing", view.timing,
                     "Prints how long each drag takes to reach the screen and each exact image "
                     "takes after the last change.");

  morvane::FarmRequest farm;
  std::string farm_frames;
  CLI::App* farm_app = app.add_subcommand(
      "farm",
      "Renders SCRIPT on a Slurm cluster: one job array whose tasks render chunks of the "
      "frames, failed chunks submitted again; exits with 0 only when every frame was written. "
      "The cluster's machines must share the script's and the outputs' folders.");
  farm_app->add_option("SCRIPT", farm.script, "The script to render.")->required();
  farm_app->add_option("--frames,-f", farm_frames, "The frames to render, as for render.");
  farm_app->add_option("--chunk", farm.chunk, "Frames per task (default 10).")
      ->check(CLI::PositiveNumber);
  farm_app->add_option("--partition,-p", farm.partition,
                       "The Slurm partition (default: the cluster's default one).");
  farm_app
      ->add_option("--max-running", farm.max_running,
                   "Tasks running at a time (default 0: as many as the cluster runs).")
      ->check(CLI::NonNegativeNumber);
  farm_app
      ->add_option("--retries", farm.retries,
                   "Times the failed chunks are submitted again (default 2).")
      ->check(CLI::NonNegativeNumber);
  farm_app
      ->add_option("--threads,-j", farm.threads,
                   "Threads per task, and cores asked of Slurm per task (default 0: one core "
                   "asked, every core of the task's machine used).")
      ->check(CLI::Range(0, morvane::kMaxThreads));
  farm_app->add_option("--set,-s", farm.settings, "Sets a knob as for render; repeatable.")
      ->allow_extra_args(false);
  farm_app->add_flag("--dry-run", farm.dry_run,
                     "Checks the script and prints the submission without submitting it.");

  morvane::DrawRequest draw;
  CLI::App* draw_app = morvane::add_draw_command(app, draw);

  CLI11_PARSE(app, argc, argv);

  if (view_app->parsed()) return morvane::run_view(view);
  if (draw_app->parsed()) return morvane::run_draw(draw);

  // A bad range is reported like a bad option.
  const auto read_frames = [](const std::string& text, std::optional<morvane::FrameRange>& into) {
    if (text.empty()) return true;
    try {
      into = morvane::parse_frame_range(text);
      return true;
    } catch (const std::invalid_argument& e) {
      std::cerr << "morvane: " << e.what() << '\n';
      return false;
    }
  };
  if (farm_app->parsed())
    return read_frames(farm_frames, farm.frames) ? morvane::run_farm(farm) : 2;
  if (render_app->parsed())
    return read_frames(frames, render.frames) ? morvane::run_render(render) : 2;
  return morvane::run_script(script, settings);
}
