// SPDX-License-Identifier: Apache-2.0
// `morvane new`: the morph script made through the host's graph and saved
// by its script writer, exactly as `morvane script` prints it.
#include "new_command.h"

#include <cctype>
#include <filesystem>
#include <future>
#include <iostream>
#include <sstream>

#include "Zy/Host/Graph.h"
#include "Zy/Host/ImageFile.h"
#include "Zy/Image/Error.h"
#include "curves/curve_set_edits.h"
#include "frame_range.h"
#include "script_command.h"
#include "session.h"
#include "suggest/suggest.h"
#include "suggest/suggested_pairs.h"

namespace morvane {

namespace fs = std::filesystem;
using Zarn::Morvane::CurveKnobValue;
using Zy::Host::ScriptKnob;
using Zy::Host::ScriptNode;

namespace {

// Nodes and knobs built here come from no script file, so they all carry this one place, with the
// command's name where a file would stand.
const Zy::Host::ScriptPlace kPlace{"morvane new", 0};

// A node name from a file's stem: letters, digits and '_', not starting with
// a digit, and not one already taken.
std::string node_name(const std::string& file, const std::vector<std::string>& taken) {
  std::string name;
  for (char c : fs::path(file).stem().string()) {
    if (c == '#' || c == '%') break;  // where a sequence's frame number begins
    // The cast matters for bytes above 127, such as those of UTF-8 letters: a negative char passed
    // to isalnum is undefined behaviour.
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  // "shot.####.png" has the stem "shot.####", which stops at '#' as "shot_" and is trimmed to
  // "shot". "0012.png" becomes "Image_0012", and "####.png", of which nothing is left, becomes
  // "Image_".
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) name = "Image_" + name;
  std::string unique = name;
  // The first clash gets the suffix 2: with "face" taken the result is "face_2", and with both
  // taken "face_3".
  for (int n = 2; std::find(taken.begin(), taken.end(), unique) != taken.end(); ++n)
    unique = name + "_" + std::to_string(n);
  return unique;
}

ScriptKnob knob(const std::string& name, const std::string& value) {
  return ScriptKnob{name, value, false, kPlace};
}

// `file` as the script names it: relative to the script's folder, where the
// program looks for it when the script is loaded.
std::string from_script(const std::string& file, const std::string& script) {
  const fs::path folder = fs::absolute(script).parent_path();
  // Both sides are made absolute first, since the two arguments are relative to the working folder
  // and not to each other. With the working folder /w, the file images/a.png and the script
  // scripts/m.txt give "../images/a.png". The comparison is of names only, so links are not
  // followed.
  return fs::absolute(file).lexically_normal().lexically_proximate(folder).generic_string();
}

// The header of every frame's file; the first frame's.
Zy::Host::ImageHeader check_frames(const std::string& file, const FrameRange& range) {
  if (!Zy::Host::has_frame_number(file)) return Zy::Host::read_image_header(file);
  Zy::Host::ImageHeader first;
  // Each frame of the range is opened, both ends included, so that a gap in the sequence shows up
  // before the script is written. Sizes are not compared between frames; the first frame's header
  // stands for the sequence.
  for (int frame = range.first; frame <= range.last; ++frame) {
    const Zy::Host::ImageHeader header =
        Zy::Host::read_image_header(Zy::Host::frame_file_name(file, frame));
    if (frame == range.first) first = header;
  }
  return first;
}

std::string first_file(const std::string& file, const FrameRange& range) {
  return Zy::Host::has_frame_number(file) ? Zy::Host::frame_file_name(file, range.first) : file;
}

std::string keys(const FrameRange& range) {
  std::ostringstream text;
  // Frames 1-24 give "keys 1 0 24 1": the value 0 at frame 1 and the value 1 at frame 24.
  text << "keys " << range.first << " 0 " << range.last << " 1";
  return text.str();
}

// The suggested pairs of the two images' first frames.
Zarn::Morvane::Suggestion suggest(const NewRequest& request, const FrameRange& range) {
  // In linear light, as the script's Read nodes will decode them.
  auto later = std::async(std::launch::async, [file = first_file(request.destination, range)] {
    // The destination is read on a second thread while this one reads the source. The file name is
    // captured by value, so the thread depends on nothing in this function.
    return Zy::Host::read_image(file);
  });
  const Zy::Host::ImageFile from = Zy::Host::read_image(first_file(request.source, range));
  // An exception from the other thread's read is rethrown here. If the source's read throws first,
  // the future's destructor still waits for that thread before the error leaves this function.
  const Zy::Host::ImageFile to = later.get();
  Zarn::Morvane::SuggestOptions options;
  // The caller also comes here when only faces were asked for; the limit of 0 then keeps max_pairs
  // of the request from applying.
  options.max_pairs = request.suggest ? request.max_pairs : 0;
  options.faces = request.faces;
  // Matches write_new_morph, which pins the border in both curve sets after adding these pairs.
  options.pinned_border = true;
  return Zarn::Morvane::suggest_curves({from.plane, from.width, from.height},
                                       {to.plane, to.width, to.height}, options);
}

}  // namespace

NewMorph write_new_morph(const NewRequest& request) {
  NewMorph made;
  made.frames = request.frames.value_or(FrameRange{1, 24});
  const FrameRange& range = made.frames;
  // With one frame, both keys of the blend and the distortion would fall on it: "keys 5 0 5 1"
  // asks for 0 and 1 at frame 5.
  if (range.first == range.last)
    throw Zy::Image::Error("--frames " + std::to_string(range.first) + "-" +
                           std::to_string(range.last) +
                           ": a morph needs two frames or more, from the first to the last.");
  std::error_code error;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as an
  // existing script. A status that cannot be read counts as no script and is left to the steps
  // below.
  if (fs::exists(fs::symlink_status(request.script, error)) && !request.force)
    throw Zy::Image::Error("The script " + request.script +
                           " exists already: choose another name, or overwrite it with --force.");
  Zy::Host::check_output_folder(request.script);
  // The default takes only the script's stem: work/cat.txt gives "renders/cat.####.png".
  made.output = request.output.empty()
                    ? "renders/" + fs::path(request.script).stem().string() + ".####.png"
                    : request.output;
  const std::string& output = made.output;
  if (!Zy::Host::has_frame_number(output))
    throw Zy::Image::Error("--output " + output +
                           ": the file name needs a frame number (#### or %04d), since every "
                           "frame is written.");
  // The output is checked before any image is opened, so a bad name is reported without waiting
  // for a long sequence or a suggestion.
  Zy::Host::check_writable(output, Zy::Host::SampleType::Automatic);
  const Zy::Host::ImageHeader frame = check_frames(request.source, range);
  const Zy::Host::ImageHeader other = check_frames(request.destination, range);

  CurveKnobValue source, destination;
  if (request.suggest || request.faces) {
    const Zarn::Morvane::Suggestion suggestion = suggest(request, range);
    // Suggested curves go into both sets in one call, which keeps the two sides paired. Without a
    // suggestion both sets are still empty when the border is pinned below.
    Zarn::Morvane::append_curve_pairs({source.current, source.keys},
                                      {destination.current, destination.keys}, suggestion.source,
                                      suggestion.destination);
    made.suggestion = suggestion.message;
    made.suggested_pairs = suggestion.source.curves.size();
  }
  // Both sets get the border at the source's size, even when the destination's differs; size_note
  // below tells the user so. This runs with or without a suggestion.
  Zarn::Morvane::pin_border({source.current, source.keys}, {destination.current, destination.keys},
                            static_cast<float>(frame.width), static_cast<float>(frame.height));

  std::vector<std::string> names;
  names.push_back(node_name(request.source, names));
  // The second name is made once the first is in the list, so two files with the same stem, such
  // as a/face.png and b/face.png, become "face" and "face_2". The Morvane node refers to its
  // inputs by these names, so they must differ.
  names.push_back(node_name(request.destination, names));
  Zy::Host::Script script;
  script.nodes.push_back(ScriptNode{"Root",
                                    kPlace,
                                    {knob("first_frame", std::to_string(range.first)),
                                     knob("last_frame", std::to_string(range.last))}});
  script.nodes.push_back(ScriptNode{
      "Read",
      kPlace,
      {knob("name", names[0]), knob("file", from_script(request.source, request.script))}});
  script.nodes.push_back(ScriptNode{
      "Read",
      kPlace,
      {knob("name", names[1]), knob("file", from_script(request.destination, request.script))}});
  // The inputs are named source first, then destination, in step with srcgrid and dstgrid. The
  // distortion takes the same keys twice, one braced group for each of its two parts, while the
  // blend takes them once.
  script.nodes.push_back(
      ScriptNode{"Morvane",
                 kPlace,
                 {knob("name", "Morph"), knob("inputs", names[0] + " " + names[1]),
                  knob("srcgrid", Zarn::Morvane::curve_knob_text(source)),
                  knob("dstgrid", Zarn::Morvane::curve_knob_text(destination)),
                  knob("distortion", "{" + keys(range) + "} {" + keys(range) + "}"),
                  knob("blend", keys(range))}});
  script.nodes.push_back(ScriptNode{
      "Write", kPlace, {knob("name", "Out"), knob("inputs", "Morph"), knob("file", output)}});

  // Declared before the graph so that it is destroyed after it.
  const Session session;
  const Zy::Host::Graph graph(script);
  // The first step that writes to the script's path. Whatever can reject the request, building the
  // graph included, has to stay above it, or a failure would leave a script behind.
  save_script(graph, request.script);

  // A difference in size is a note and not an error. For sequences it compares the first frames
  // only, as check_frames returns no other header.
  if (other.width != frame.width || other.height != frame.height)
    made.size_note = request.destination + " is " + std::to_string(other.width) + " x " +
                     std::to_string(other.height) + " and " + request.source + " " +
                     std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                     ": the border is pinned at " + request.source + "'s frame.";
  return made;
}

int run_new(const NewRequest& request) {
  try {
    const NewMorph made = write_new_morph(request);
    std::cout << "Wrote " << request.script << ": " << request.source << " into "
              << request.destination << " over frames " << made.frames.first << "-"
              << made.frames.last << ", rendered to " << made.output << "." << '\n';
    if (!made.size_note.empty()) std::cout << made.size_note << '\n';
    if (!made.suggestion.empty()) std::cout << made.suggestion << '\n';
    return 0;
  } catch (const std::exception& e) {
    // Failures of every step end here, as write_new_morph catches nothing itself; the success
    // lines above are printed only after the script is saved.
    std::cerr << "morvane: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace morvane
