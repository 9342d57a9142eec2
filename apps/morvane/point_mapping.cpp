// SPDX-License-Identifier: Apache-2.0
// Positions through a node, as it renders a frame.
#include "point_mapping.h"

#include "Zy/Host/PositionMapping.h"
#include "Zy/Image/Error.h"
#include "Zy/Image/PositionMapper.h"
#include "frame_render.h"
#include "render_check.h"

namespace morvane {

namespace {

// Turns an input's label into its number, stores the graph's knobs for one frame, has the node's
// op prepare its mapping for that input, then sends the whole batch of positions through it. The
// refusals thrown here open with the same description of the node.
std::string describe(const Zy::Host::Node& node) {
  return "The node " + node.name() + " (class " + node.class_name() + ")";
}

// The op may write its label into the local buffer, so the text is copied into a string before
// returning. A null label becomes the number, so input 1 reads "1".
std::string label_of(const Zy::Image::Op& op, int input) {
  char buffer[64] = "";
  const char* label = op.input_label(input, buffer);
  return label ? label : std::to_string(input);
}

}  // namespace

int input_labelled(const Zy::Host::Node& node, const std::string& label) {
  const Zy::Image::Op& op = *node.op();
  std::string labels;
  for (int n = 0; n < op.inputs(); ++n) {
    const std::string name = label_of(op, n);
    if (name == label) return n;
    labels += (labels.empty() ? "" : ", ") + name;
  }
  throw MappingError(describe(node) + " has no input labelled '" + label + "'" +
                     (labels.empty() ? ": it has no inputs." : "; its inputs are " + labels + "."));
}

void map_points(const Zy::Host::Graph& graph, Zy::Host::Node& node, double frame,
                const std::string& input_label, const double* xy, double* out, size_t count,
                int threads) {
  auto* mapper = dynamic_cast<Zy::Image::PositionMapper*>(node.op());
  if (!mapper) throw MappingError(describe(node) + " moves no pixels, so it maps no points.");
  const int input = input_labelled(node, input_label);
  // Must come before prepare_position_map, so that the op prepares with this frame's knob values;
  // 1.0 is full scale.
  store_knobs(graph, frame_context(frame, 1.0));
  if (!mapper->prepare_position_map(input))
    throw MappingError(describe(node) + " shows nothing of its input " +
                       label_of(*node.op(), input) + " in its output mode, so no point of " +
                       "its output maps onto that input.");
  Zy::Host::map_positions(*mapper, input, xy, out, count, threads);
}

}  // namespace morvane
