// SPDX-License-Identifier: Apache-2.0
// The options of every morvane command, as --help lists them.
#include "command_line.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

namespace morvane {

namespace {

// A whole number from `lowest` to `highest`; the message gives that range.
CLI::Validator whole_number(long long lowest, long long highest) {
  const std::string range = std::to_string(lowest) + " to " + std::to_string(highest);
  // CLI11 runs the check while parsing, after this function has returned, so the lambda holds its
  // own copies of the bounds and the range text.
  return CLI::Validator(
      [lowest, highest, range](const std::string& text) -> std::string {
        long long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character it cannot use, so the end must also be the
        // text's end: "12x" is refused. Empty text, a leading space or "+", and a number too large
        // for long long are refused too. An empty string returned to CLI11 means the value is
        // accepted.
        if (error == std::errc() && end == text.data() + text.size() && value >= lowest &&
            value <= highest)
          return "";
        return "expected a whole number from " + range + ", not " + text;
      },
      "in [" + std::to_string(lowest) + ", " + std::to_string(highest) + "]");
}

// A number for which `fits` holds, as `what` says ("a number above 0 and
// at most 1") and --help shows `short_form` ("in (0, 1]"); the number is
// read whole, "1x" is no number.
template <typename Fits>
CLI::Validator number(Fits fits, const std::string& what, const std::string& short_form) {
  // Copies `fits` and `what` into the validator, which outlives this call; `what` goes into the
  // error and `short_form` into the help.
  return CLI::Validator(
      [fits, what](const std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // strtod also reads "nan" and "inf", so `fits` has to turn them away: a range test does so
        // for nan because every ordered comparison with it is false, while an option without
        // bounds needs std::isfinite.
        if (!text.empty() && end == text.c_str() + text.size() && fits(value)) return "";
        return "expected " + what + ", not " + text;
      },
      short_form);
}

// KNOB:CURVE.POINT, curve and point counted from 0.
PointSelection point_selection(const std::string& text) {
  // Throws and so never returns to its caller; the code after each call relies on the condition
  // just tested. CLI11 treats the ValidationError as a failed parse.
  auto refuse = [&text](const std::string& why) {
    throw CLI::ValidationError("--select " + text,
                               why +
                                   "; expected KNOB:CURVE.POINT, curve and point counted from "
                                   "0 (e.g. srcgrid:0.2)");
  };
  // The last colon splits the text, so a knob name may itself contain one. In "srcgrid:0.2" the
  // colon is at 7 and the dot at 9, which leaves [8, 9) for the curve, 0, and [10, 11) for the
  // point, 2.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) refuse("there is no ':' after the knob's name");
  if (colon == 0) refuse("the knob's name is missing before the ':'");
  // Searched from the colon on, so that a dot inside the knob's name is not taken for the
  // separator.
  const size_t dot = text.find('.', colon);
  if (dot == std::string::npos) refuse("there is no '.' between the curve and the point");
  // Reads the characters from `from` up to but not including `to` as an index below `limit`. They
  // must be used up completely: in "srcgrid:0.2.1" the point's text is "2.1", reading stops at the
  // second dot, and the selection is refused.
  auto index = [&](size_t from, size_t to, int limit, const char* what) {
    int value = -1;
    const char* begin = text.data() + from;
    const auto [end, error] = std::from_chars(begin, text.data() + to, value);
    if (from == to || error != std::errc() || end != text.data() + to || value < 0 ||
        value >= limit)
      refuse(std::string("the ") + what + " must be a whole number from 0 to " +
             std::to_string(limit - 1));
    return value;
  };
  PointSelection selection;
  selection.text = text;
  selection.knob = text.substr(0, colon);
  // The curve knobs' handle indices hold 12 bits of curve and 16 of point.
  selection.curve = index(colon + 1, dot, 4096, "curve");
  // The limit is exclusive, so the highest point accepted is 65535, as the highest curve is 4095.
  selection.point = index(dot + 1, text.size(), 65536, "point");
  return selection;
}

// Declares --frames for the commands that take the range already parsed. `frames` is written
// during the parse through a reference, so it must still exist then; it stays empty when the
// option is not given, which tells the command to use its default.
void add_frames_option(CLI::App& command, std::optional<FrameRange>& frames,
                       const std::string& help) {
  command.add_option_function<std::string>(
      "--frames,-f",
      [&frames](const std::string& text) {
        // Only CLI11's own errors count as a failed parse, so an invalid_argument is turned into
        // one, keeping its text; the mistake then reaches the user through report_usage_error like
        // any other.
        try {
          frames = parse_frame_range(text);
        } catch (const std::invalid_argument& e) {
          throw CLI::ValidationError(e.what());
        }
      },
      help);
}

}  // namespace

// Builds the message in three steps: CLI11's text, replaced when the first word is an unknown
// command; a closing full stop if there is none; and the path of the command whose --help to
// suggest. It needs `app` in the state the failed parse left it in, since both the leftover words
// and the chosen commands are read from there.
int report_usage_error(const CLI::App& app, const CLI::ParseError& error) {
  // --help and --version end parsing the same way, and are no errors.
  if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);
  std::string message = error.what();
  // CLI11 takes a word that is no command for a missing command.
  const std::vector<std::string> rest = app.remaining();
  // Applies only when no command was recognised and the first leftover word is not an option.
  // "rendr" is reported as no command, while a leftover "--x" keeps CLI11's own message.
  if (app.get_subcommands().empty() && !rest.empty() && rest.front().rfind('-', 0) != 0) {
    message = "'" + rest.front() + "' is not a command; the commands are";
    // With a filter, get_subcommands lists the commands declared on the app; without one, as
    // above, it lists those the parse met. The loop joins three names as "a, b and c".
    const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
    for (size_t i = 0; i < commands.size(); ++i)
      message += (i == 0                     ? " "
                  : i + 1 == commands.size() ? " and "
                                             : ", ") +
                 commands[i]->get_name();
  }
  if (!message.empty() && message.back() != '.') message += '.';
  std::string command = app.get_name();
  // Follows the commands that were parsed down to the innermost, so a mistake in render's options
  // points to the help of render and not to the program's.
  for (const CLI::App* sub = &app; !sub->get_subcommands().empty();) {
    sub = sub->get_subcommands().front();
    command += " " + sub->get_name();
  }
  std::cerr << "morvane: " << message << "\nRun '" << command << " --help' for its options.\n";
  return kUsageStatus;
}

// Binds the options to the fields of `request`, which CLI11 keeps by reference: the request must
// outlive the parse. An option that is not given leaves its field alone, so the defaults are the
// initial values in RenderRequest, and the defaults quoted in the help texts have to be kept equal
// to them.
CLI::App* add_render_command(CLI::App& app, RenderRequest& request) {
  CLI::App* command = app.add_subcommand("render",
                                         "Renders every Write node of SCRIPT for every frame; "
                                         "exits with 0 only when every frame was written.");
  command->add_option("SCRIPT", request.script, "The script to render.")->required();
  // Written out here, since --help loads none of the host (whose checks
  // refuse any other value, naming the ones they take).
  command->footer(
      "A Write node's compression knob is default (the format's own, zip) or, for the formats "
      "that have a choice, OpenEXR: none, rle, zip, zips, piz, dwaa, dwab; TIFF: none, lzw, "
      "zip.\nThe colorspace knob of Read and Write nodes is default (sRGB for 8 and 16 bit "
      "samples, linear for half and float) or a colour space of the colour configuration: of "
      "the built-in one raw, sRGB, linear, Rec.709, Gamma 2.2, or those of the configuration "
      "file $OCIO names.");
  add_frames_option(*command, request.frames,
                    "The frames to render: A-B, or one frame A (default: the Root node's range, "
                    "or frame 1).");
  // The help text and the check both take their upper limit from kMaxThreads, so they change
  // together. 0 has to pass because it stands for every core.
  command
      ->add_option("--threads,-j", request.threads,
                   "Threads to render rows on, 0 to " + std::to_string(kMaxThreads) +
                       " (default 0: every core).")
      ->check(whole_number(0, kMaxThreads));
  // The lower bound is exclusive and the upper inclusive: 0 is refused and 1, the full size, is
  // accepted.
  command
      ->add_option("--proxy", request.proxy,
                   "Renders at this scale S, 0 < S <= 1, for a quick look: each image is S times "
                   "the format, each side rounded to the nearest pixel (default 1).")
      ->check(number([](double s) { return s > 0 && s <= 1; }, "a number above 0 and at most 1",
                     "in (0, 1]"));
  // allow_extra_args(false) makes each --set take a single value. Without it the vector option
  // would go on collecting words, and in "--set Morvane1.blend=0.5 shot.zy" it would take the
  // script's name as a second setting.
  command
      ->add_option("--set,-s", request.settings,
                   "Sets a knob before rendering, e.g. --set Morvane1.blend=0.5; repeatable.")
      ->allow_extra_args(false);
  command->add_flag("--quiet,-q", request.quiet, "Prints nothing but errors.");
  command->add_flag("--timing", request.timing,
                    "Prints the read, render and write time of every image (files are read "
                    "and written while other frames render).");
  return command;
}

// The settings end up in the vector in command-line order, which matters because they are applied
// in order.
CLI::App* add_script_command(CLI::App& app, ScriptRequest& request) {
  CLI::App* command = app.add_subcommand("script",
                                         "Prints SCRIPT as the host saves it: every node with "
                                         "every knob that differs from its default.");
  command->add_option("SCRIPT", request.script, "The script to read.")->required();
  command->add_option("--set,-s", request.settings, "Sets a knob before printing; repeatable.")
      ->allow_extra_args(false);
  return command;
}

// Fills a FarmRequest under the same terms as add_render_command: bound by reference, defaults
// from the struct. --frames goes through the shared helper, so both commands read a range the same
// way.
CLI::App* add_farm_command(CLI::App& app, FarmRequest& request) {
  CLI::App* command = app.add_subcommand(
      "farm",
      "Renders SCRIPT on a Slurm cluster: one job array whose tasks render chunks of the "
      "frames, failed chunks submitted again; exits with 0 only when every frame was written. "
      "The cluster's machines must share the script's and the outputs' folders.");
  command->add_option("SCRIPT", request.script, "The script to render.")->required();
  add_frames_option(*command, request.frames, "The frames to render, as for render.");
  // A chunk of 0 frames would never get through the range, so the least is 1. INT_MAX as the upper
  // limit keeps the value within the int field, so a larger number gets this check's message.
  command->add_option("--chunk", request.chunk, "Frames per task (default 10).")
      ->check(whole_number(1, INT_MAX));
  command->add_option("--partition,-p", request.partition,
                      "The Slurm partition (default: the cluster's default one).");
  command
      ->add_option("--max-running", request.max_running,
                   "Tasks running at a time (default 0: as many as the cluster runs).")
      ->check(whole_number(0, INT_MAX));
  // 0 is allowed and means that failed chunks are not submitted again.
  command
      ->add_option("--retries", request.retries,
                   "Times the failed chunks are submitted again (default 2).")
      ->check(whole_number(0, INT_MAX));
  // 0 means two things here, as the help says: one core is asked of Slurm, yet the task uses every
  // core of its machine.
  command
      ->add_option("--threads,-j", request.threads,
                   "Threads per task, and cores asked of Slurm per task (default 0: one core "
                   "asked, every core of the task's machine used).")
      ->check(whole_number(0, kMaxThreads));
  command->add_option("--set,-s", request.settings, "Sets a knob as for render; repeatable.")
      ->allow_extra_args(false);
  command->add_flag("--dry-run", request.dry_run,
                    "Checks the script and prints the submission without submitting it.");
  return command;
}

// Fills a ViewRequest; an empty node and a zoom of 0 are the values that stand for "not given", so
// they need no optional.
CLI::App* add_view_command(CLI::App& app, ViewRequest& request) {
  CLI::App* command = app.add_subcommand(
      "view", "Opens SCRIPT in a window to draw, edit and animate the curves and save the script.");
  command->add_option("SCRIPT", request.script, "The script to open.")->required();
  command->add_option("--node,-n", request.node,
                      "The node shown first (default: the first that is not a Read or Write).");
  command->add_option("--width", request.width, "The window's width in pixels (at least 760).")
      ->check(whole_number(400, 16384));
  command->add_option("--height", request.height, "The window's height in pixels (at least 480).")
      ->check(whole_number(300, 16384));
  // Typing 0 is refused although 0 is the field's own value for fit: the check sees only what the
  // user gives, so fit is had by leaving the option out. The lower bound 1/64 is exact in binary,
  // so 0.015625 itself passes.
  command
      ->add_option("--zoom", request.zoom,
                   "The first view's zoom, viewer pixels per image pixel (default: fit).")
      ->check(number([](double z) { return z >= 1.0 / 64 && z <= 64; },
                     "a number from 1/64 (0.015625) to 64", "in [1/64, 64]"));
  command->add_flag("--timing", request.timing,
                    "Prints how long each drag takes to reach the screen and each exact image "
                    "takes after the last change.");
  return command;
}

// Fills a DrawRequest. Its zoom differs from view's: there is no fit, the default is 1, and values
// below 1/64 are accepted as long as they are above 0.
CLI::App* add_draw_command(CLI::App& app, DrawRequest& request) {
  CLI::App* draw = app.add_subcommand(
      "draw",
      "Draws the viewer offscreen as a user sees it (image, preview mesh, curve handles) into an "
      "image file: at zoom 1 one picture pixel per image pixel, the image's bottom-left corner at "
      "the picture's.");
  draw->add_option("SCRIPT", request.script, "The script to draw.")->required();
  draw->add_option("--output,-o", request.output, "The picture to write (e.g. view.png).")
      ->required();
  // Fractional frames are accepted, since the field is a double; the check is there to refuse
  // "inf" and "nan", which strtod reads as numbers.
  draw->add_option("--frame", request.frame,
                   "The frame shown (default: the Root node's first frame, or 1).")
      ->check(number([](double f) { return std::isfinite(f); }, "a finite number", "finite"));
  draw->add_option("--node", request.node, "The node shown (default: the first Morvane node).");
  draw->add_option("--zoom", request.zoom, "Picture pixels per image pixel (default 1).")
      ->check(number([](double z) { return z > 0 && z <= 64; }, "a number above 0 and at most 64",
                     "in (0, 64]"));
  // The delimiter splits each value at its commas before the callback sees it, so
  // "srcgrid:0.2,srcgrid:0.3" arrives as two texts and gives two selections. Each --select takes
  // one such value, which leaves a following SCRIPT alone.
  draw->add_option_function<std::vector<std::string>>(
          "--select",
          [&request](const std::vector<std::string>& texts) {
            // Appends in the order given. A malformed text throws from point_selection, which
            // fails the whole parse, so no command runs with part of the selection.
            for (const std::string& text : texts) request.select.push_back(point_selection(text));
          },
          "Selects points before the events: KNOB:CURVE.POINT, counted from 0, "
          "comma-separated or repeated (e.g. srcgrid:0.2,srcgrid:0.3).")
      ->delimiter(',')
      ->allow_extra_args(false);
  // Kept as a path; the parse does not open the file.
  draw->add_option("--events", request.events,
                   "Applies the viewer events of this file in order before drawing (one event "
                   "a line; see docs/viewer-events.md).");
  draw->add_option("--save", request.save,
                   "Writes the script after the events, as `morvane script` prints it.");
  draw->add_option("--set,-s", request.settings, "Sets a knob before drawing; repeatable.")
      ->allow_extra_args(false);
  return draw;
}

// Fills a TrackCommandRequest. Knob names and excluded flags are checked while parsing; the
// frames, the curves and the motion are handed on as the user typed them.
CLI::App* add_track_command(CLI::App& app, TrackCommandRequest& request) {
  CLI::App* command = app.add_subcommand(
      "track",
      "Follows the curves of a curve knob through the footage they lie on (srcgrid on the "
      "node's input src, dstgrid on dst) and sets a keyshape at every frame of the range; "
      "saves the script only when the track is done.");
  command->add_option("SCRIPT", request.script, "The script to read.")->required();
  command->add_option("--node,-n", request.node, "The Morvane node whose curves to track.")
      ->required();
  // IsMember compares exactly, including case, so "SrcGrid" is refused.
  command->add_option("--knob,-k", request.knob, "The curve knob: srcgrid or dstgrid.")
      ->required()
      ->check(CLI::IsMember({"srcgrid", "dstgrid"}));
  // Does not use add_frames_option: the field is a string, so the text is stored without being
  // parsed here, and the option is required since there is no default range.
  command
      ->add_option("--frames,-f", request.frames,
                   "The frames to track over, A-B: from the keyshape at A to B (two frames "
                   "or more, inside the script's frames).")
      ->required();
  // Counted from 1, unlike draw's --select, which counts curves from 0.
  command->add_option("--curves,-c", request.curves,
                      "The curves to track, counted from 1: 1,3 or 2-4 (default: every curve).");
  // The option is kept in a variable because --between has to name it in excludes below.
  CLI::Option* backward =
      command->add_flag("--backward", request.backward, "Tracks from the keyshape at B back to A.");
  // Given together with --backward, this is a usage error, so at most one of the two fields is
  // true after a successful parse.
  command
      ->add_flag("--between", request.between,
                 "Tracks forward from the keyshape at A and backward from the one at B and "
                 "cross-fades the two, so the curves land on both keys.")
      ->excludes(backward);
  command->add_option("--motion,-m", request.motion,
                      "The motion fitted to each curve: translation, similarity, affine or "
                      "perspective (default affine).");
  command->add_flag("--replace", request.replace,
                    "Replaces the keyshapes inside the range (default: keeps them as they are).");
  command->add_flag("--quiet,-q", request.quiet, "Prints nothing but errors.");
  command
      ->add_option("--save,-o", request.save,
                   "Where to write the script with the tracked keys, as `morvane script` "
                   "prints it (may be SCRIPT itself).")
      ->required();
  return command;
}

namespace {

// --faces and --max-pairs, as new and suggest both take them.
void add_suggestion_options(CLI::App& command, bool& faces, size_t& max_pairs) {
  // Takes the two fields rather than a request because NewRequest and SuggestRequest are unrelated
  // types; each caller passes references into its own request.
  command.add_flag("--faces", faces,
                   "Adds curve pairs along one face in each image (jaw, brows, nose, eyes, "
                   "lips). Needs dlib's face landmark model, which is not installed by default: "
                   "apt-get install libdlib-data. Its training data is for non-commercial use "
                   "only.");
  // The lower bound of 1 also keeps negative numbers away from the unsigned field.
  command
      .add_option("--max-pairs", max_pairs,
                  "The most curve pairs made from features the two images share (default 150).")
      ->check(whole_number(1, kMostSuggestedPairs));
}

}  // namespace

// Fills a NewRequest. Frames left out stay empty here, and so does the output pattern; the
// defaults in their help texts are applied when the command runs.
CLI::App* add_new_command(CLI::App& app, NewRequest& request) {
  CLI::App* command = app.add_subcommand(
      "new",
      "Writes a ready morph script from image A to image B: two Read nodes, a Morvane node "
      "whose blend and distortion go from 0 at the first frame to 1 at the last, the border "
      "curve pinning the frame's edge in both curve sets, and a Write.");
  // CLI11 fills positionals in the order they are declared, so A must come before B or the morph
  // would run the other way.
  command->add_option("A", request.source, "The image (or #### sequence) the morph starts from.")
      ->required();
  command->add_option("B", request.destination, "The image (or #### sequence) it ends on.")
      ->required();
  // --output-script names the script itself, while --output below names the images that script
  // renders; the short form -o belongs to the script.
  command->add_option("--output-script,-o", request.script, "The script to write (e.g. m.zy).")
      ->required();
  add_frames_option(*command, request.frames, "The morph's frames, A-B (default 1-24).");
  command->add_option("--output", request.output,
                      "Where the frames are rendered, with #### for the frame number, relative "
                      "to the script (default renders/NAME.####.png, NAME the script's).");
  command->add_flag("--suggest", request.suggest,
                    "Adds curve pairs suggested from features the two images share.");
  add_suggestion_options(*command, request.faces, request.max_pairs);
  command->add_flag("--force", request.force, "Overwrites the script if it exists.");
  return command;
}

// Fills a SuggestRequest. It shares the pair options with new, but works on an existing script, so
// the node and the place to save are both required.
CLI::App* add_suggest_command(CLI::App& app, SuggestRequest& request) {
  CLI::App* command = app.add_subcommand(
      "suggest",
      "Adds curve pairs suggested from the features that a Morvane node's two input images "
      "share at a frame to its curves there (and to every keyshape), and saves the script.");
  command->add_option("SCRIPT", request.script, "The script to read.")->required();
  command->add_option("--node,-n", request.node, "The Morvane node whose curves get the pairs.")
      ->required();
  // Stays empty when not given, which lets the command tell "use the Root's first frame" from any
  // frame number the user could type, 0 included.
  command
      ->add_option("--frame", request.frame,
                   "The frame whose images and curves are used (default: the Root node's "
                   "first frame, or 1).")
      ->check(number([](double f) { return std::isfinite(f); }, "a finite number", "finite"));
  add_suggestion_options(*command, request.faces, request.max_pairs);
  command->add_option("--save", request.save, "Where the script is saved (it may be SCRIPT).")
      ->required();
  return command;
}

}  // namespace morvane
