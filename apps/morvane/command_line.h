// SPDX-License-Identifier: Apache-2.0
// The morvane command line: each command's options declared on the
// program's CLI11 app, filling in the command's request. Parsing only: the
// commands run in the libraries the launcher loads, so that every command
// and option is listed by --help without loading any of them.
#pragma once

#include <string>

#include "command_requests.h"

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace morvane {

// The exit status of a command line that cannot be run as given.
constexpr int kUsageStatus = 2;

// What a parse of `app` that failed with `error` says and returns: help and
// the version as asked for (status 0), else "morvane: " and the mistake as a
// sentence, the command's --help to run, and kUsageStatus.
int report_usage_error(const CLI::App& app, const CLI::ParseError& error);

CLI::App* add_render_command(CLI::App& app, RenderRequest& request);
CLI::App* add_farm_command(CLI::App& app, FarmRequest& request);
CLI::App* add_script_command(CLI::App& app, ScriptRequest& request);
CLI::App* add_draw_command(CLI::App& app, DrawRequest& request);
CLI::App* add_track_command(CLI::App& app, TrackCommandRequest& request);
CLI::App* add_view_command(CLI::App& app, ViewRequest& request);
CLI::App* add_new_command(CLI::App& app, NewRequest& request);
CLI::App* add_suggest_command(CLI::App& app, SuggestRequest& request);

}  // namespace morvane
