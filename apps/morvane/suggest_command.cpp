// SPDX-License-Identifier: Apache-2.0
// `morvane suggest`: the node's inputs rendered at the frame, the suggestion
// added to its curve knobs as they stand there, the script saved as
// `morvane script` prints it.
#include "suggest_command.h"

#include <future>
#include <iostream>
#include <sstream>

#include "Zy/Host/AtomicFile.h"
#include "Zy/Host/RowEngine.h"
#include "Zy/Image/Error.h"
#include "Zy/Image/Iop.h"
#include "curve_knob_edits.h"
#include "curves/curve_set_edits.h"
#include "script_command.h"
#include "session.h"
#include "suggest/suggest.h"
#include "suggest/suggested_pairs.h"

namespace morvane {

namespace {

// The size is kept beside the pixels because the suggestion and the border test both need it as
// plain numbers.
struct Input {
  Zy::Image::ImagePlane plane;
  int width = 0;
  int height = 0;
};

// Input `n` of the node rendered at full size at `frame`.
Input render_input(Zy::Host::Node& node, int n, const char* label, double frame) {
  // The cast gives null both for an unconnected input and for an operator that makes no image, so
  // one message covers both.
  auto* input = dynamic_cast<Zy::Image::Iop*>(node.op()->input(n));
  if (!input)
    throw Zy::Image::Error("The node " + node.name() + " has nothing on its " + label +
                           " input, so there is no image to suggest curves from.");
  Zy::Image::OutputContext context;
  context.setFrame(frame);
  // Validation comes before the format is read, since both the reported size and the rendered area
  // are taken from that format.
  input->validate(true);
  Input image;
  image.width = input->full_size_format().width();
  image.height = input->full_size_format().height();
  image.plane =
      Zy::Host::render(*input, context, input->full_size_format(), Zy::Image::Mask_RGB, {});
  return image;
}

}  // namespace

// Works on values held in the result and never sets the node's knobs, so an exception at any step
// leaves them untouched. The class is checked first, before srcgrid and dstgrid are looked up.
SuggestedKnobs suggested_knobs(Zy::Host::Graph& graph, Zy::Host::Node& node,
                               std::optional<double> frame_asked, bool faces, size_t max_pairs) {
  if (node.class_name() != "Morvane")
    throw Zy::Image::Error("The node " + node.name() + " is a " + node.class_name() +
                           " node, not a Morvane node with curves to add to.");
  // An asked frame is taken as it is, even outside the graph's range. With none asked, a range of
  // 1001 to 1100 gives 1001.
  const double frame =
      frame_asked ? *frame_asked : (graph.frame_range() ? graph.frame_range()->first : 1);
  // Every node of the graph stores its knobs for this frame before either input is rendered,
  // because an image can depend on nodes far upstream of the two inputs.
  for (const auto& each : graph.nodes()) {
    Zy::Image::OutputContext context;
    context.setFrame(frame);
    each->store_knobs(context);
  }
  const Input from = render_input(node, 0, "src", frame);
  const Input to = render_input(node, 1, "dst", frame);

  SuggestedKnobs knobs{{}, curve_knob_value(node, "srcgrid"), curve_knob_value(node, "dstgrid")};
  // These are references into the result, so what add_suggestion changes through them below is
  // what the caller receives.
  Zarn::Morvane::CurveKnobValue& source = knobs.source;
  Zarn::Morvane::CurveKnobValue& destination = knobs.destination;
  Zarn::Morvane::SuggestOptions options;
  options.max_pairs = max_pairs;
  options.faces = faces;
  const float w = static_cast<float>(from.width), h = static_cast<float>(from.height);
  // One set with a border curve is not enough: the option stays off unless both have it.
  options.pinned_border = Zarn::Morvane::has_border_curve(source.current, w, h) &&
                          Zarn::Morvane::has_border_curve(destination.current, w, h);
  SuggestedPairs& added = knobs.added;
  added.suggestion = Zarn::Morvane::suggest_curves({from.plane, from.width, from.height},
                                                   {to.plane, to.width, to.height}, options);
  // Source and destination are extended by the same call, which keeps the added curves paired by
  // index from `first` on.
  added.first = Zarn::Morvane::add_suggestion(source, destination, added.suggestion, frame);
  return knobs;
}

SuggestedPairs suggest_pairs(Zy::Host::Graph& graph, Zy::Host::Node& node,
                             std::optional<double> frame, bool faces, size_t max_pairs) {
  // All the rendering and searching happens here, before the first knob is set, so a failure in it
  // cannot leave srcgrid changed and dstgrid not.
  SuggestedKnobs knobs = suggested_knobs(graph, node, frame, faces, max_pairs);
  set_curve_knob_value(graph, node, "srcgrid", knobs.source);
  set_curve_knob_value(graph, node, "dstgrid", knobs.destination);
  // A member of a local variable is not moved implicitly on return; without std::move the whole
  // suggestion would be copied.
  return std::move(knobs.added);
}

int run_suggest(const SuggestRequest& request) {
  try {
    // Checked before the script is loaded and two images are rendered, so that a bad destination
    // is reported without that wait.
    Zy::Host::check_output_folder(request.save);
    // Declared before the graph and so destroyed after it: the graph is loaded without a sink, and
    // its nodes report through the session's console.
    const Session session;
    const auto graph = session.load(request.script, {});
    Zy::Host::Node* node = graph->find(request.node);
    if (!node)
      throw Zy::Image::Error("The script " + request.script + " has no node named \"" +
                             request.node + "\".");
    const SuggestedPairs added =
        suggest_pairs(*graph, *node, request.frame, request.faces, request.max_pairs);
    // A suggestion that found nothing explains itself in its message and does not throw, so the
    // script is saved and the status is 0 in that case too.
    save_script(*graph, request.save);
    std::cout << added.suggestion.message << " Saved " << request.save << "." << '\n';
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace morvane
