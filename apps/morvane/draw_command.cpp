// SPDX-License-Identifier: Apache-2.0
// `morvane draw`: the viewer offscreen, one picture pixel per image pixel
// times the zoom, the image's bottom-left corner at the picture's.
#include "draw_command.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Zy/Host/AtomicFile.h"
#include "Zy/Host/ImageFile.h"
#include "Zy/Host/OffscreenGL.h"
#include "Zy/Host/Viewer.h"
#include "Zy/Host/ViewerEvents.h"
#include "Zy/Image/Error.h"
#include "script_command.h"
#include "session.h"

namespace morvane {

using namespace Zy::Host;
using Zy::Host::Node;

namespace {

// The largest picture side drawn, in pixels.
constexpr double kMaxSide = 16384.0;

Node& viewed_node(const Graph& graph, const DrawRequest& request) {
  if (!request.node.empty()) {
    Node* node = graph.find(request.node);
    if (!node)
      throw Zy::Image::Error("The script " + request.script + " has no node named \"" +
                             request.node + "\".");
    if (!dynamic_cast<Iop*>(node->op()))
      throw Zy::Image::Error("The node " + request.node +
                             " makes no image, so there is nothing to draw.");
    return *node;
  }
  for (const auto& node : graph.nodes())
    if (node->class_name() == "Morvane") return *node;
  throw Zy::Image::Error("The script " + request.script +
                         " has no Morvane node; name the node to draw with --node.");
}

std::string read_text_file(const std::string& path, const char* what) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad())
    throw Zy::Image::Error("Cannot read the " + std::string(what) + " " + path + ".");
  return text.str();
}

// The Morvane curve knobs index point j of curve i as (i << 19) + 8 j.
int point_handle_index(int curve, int point) {
  return static_cast<int>((static_cast<unsigned>(curve) << 19) + 8u * static_cast<unsigned>(point));
}

// Selects each point among the point handles the knobs register.
void select_points(Viewer& viewer, Node& node, const std::vector<PointSelection>& selections) {
  for (const PointSelection& s : selections) {
    Knob* knob = node.knob(s.knob);
    if (!knob)
      throw Zy::Image::Error("--select " + s.text + ": the node " + node.name() +
                             " has no knob named \"" + s.knob + "\".");
    const int index = point_handle_index(s.curve, s.point);
    const Handle* found = nullptr;
    for (const Handle& h : viewer.registered_handles().handles())
      if (h.knob == knob && h.kind == Knob::SELECTABLE && h.index == index) found = &h;
    if (!found)
      throw Zy::Image::Error("--select " + s.text + ": " + node.name() + "." + s.knob +
                             " shows no point " + std::to_string(s.point) + " on curve " +
                             std::to_string(s.curve) + " (both counted from 0).");
    viewer.select(found->key());
  }
}

// The framebuffer's pixels as an opaque float picture, rows counting upwards
// as both OpenGL and the image files count them.
ImagePlane picture_plane(const std::vector<uint8_t>& rgba, int width, int height) {
  ChannelSet channels;
  for (Channel z : {Chan_Red, Chan_Green, Chan_Blue, Chan_Alpha}) channels.insert(z);
  ImagePlane plane(Box(0, 0, width, height), channels);
  size_t k = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, k += 4) {
      float* p = plane.writable_pixel(x, y);
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<float>(rgba[k + static_cast<size_t>(c)]) / 255.0f;
      p[3] = 1.0f;
    }
  return plane;
}

}  // namespace

int run_draw(const DrawRequest& request) {
  try {
    check_writable(request.output, SampleType::Automatic);
    check_output_folder(request.output);
    if (!request.save.empty()) check_output_folder(request.save);
    // A malformed events file fails before anything is drawn or saved.
    std::vector<ViewerEventLine> events;
    if (!request.events.empty())
      events = parse_viewer_events(read_text_file(request.events, "events file"), request.events);

    const Session session;
    const auto graph = session.load(request.script, request.settings);
    Node& node = viewed_node(*graph, request);
    const double frame =
        request.frame ? *request.frame : (graph->frame_range() ? graph->frame_range()->first : 1);

    Viewer viewer;
    viewer.set_node(&node);
    viewer.set_frame(frame);
    Iop& iop = *dynamic_cast<Iop*>(node.op());
    iop.validate(true);
    const Format& format = iop.format();
    const double width = std::round(format.width() * request.zoom);
    const double height = std::round(format.height() * request.zoom);
    if (!(width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide))
      throw Zy::Image::Error(
          "The picture of " + node.name() + " at zoom " + std::to_string(request.zoom) +
          " would be " + std::to_string(static_cast<long>(width)) + " x " +
          std::to_string(static_cast<long>(height)) + " pixels; each side must be 1 to " +
          std::to_string(static_cast<int>(kMaxSide)) + ".");
    viewer.set_size(static_cast<int>(width), static_cast<int>(height));
    viewer.set_view(static_cast<float>(request.zoom), Vector2(0.0f, 0.0f));

    select_points(viewer, node, request.select);
    apply_viewer_events(viewer, events, request.events);

    if (!request.save.empty()) save_script(*graph, request.save);

    viewer.render_images();
    OffscreenGL gl(viewer.width(), viewer.height());
    viewer.draw();
    write_image(request.output, picture_plane(gl.read_rgba(), gl.width(), gl.height()), gl.width(),
                gl.height(), SampleType::Automatic);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace morvane
