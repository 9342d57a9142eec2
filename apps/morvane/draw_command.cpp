// SPDX-License-Identifier: Apache-2.0
// `morvane draw`: the viewer offscreen, one picture pixel per image pixel
// times the zoom, the image's bottom-left corner at the picture's.
#include "draw_command.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "Zy/Host/AtomicFile.h"
#include "Zy/Host/ImageFile.h"
#include "Zy/Host/MemoryRoom.h"
#include "Zy/Host/OffscreenGL.h"
#include "Zy/Host/TextFile.h"
#include "Zy/Host/Viewer.h"
#include "Zy/Host/ViewerEvents.h"
#include "Zy/Image/Error.h"
#include "input_files.h"
#include "old_curves_notice.h"
#include "panel_commands.h"
#include "script_command.h"
#include "session.h"
#include "shown_panel.h"

namespace morvane {

using namespace Zy::Host;
using Zy::Host::Node;

namespace {

// The largest picture side drawn, in pixels.
constexpr double kMaxSide = 16384.0;
// The memory a draw takes per picture pixel: the offscreen framebuffer, its
// pixels read back, the float picture and its encoding. Measured: a draw's
// peak resident memory grows by 39 bytes per picture pixel (the example at
// zoom 27, 8100 x 5400 pixels: 1.9 GB against 0.2 GB at zoom 1).
constexpr double kPictureBytesPerPixel = 40.0;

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

// The frames the draw shows: the first, then those the events go to.
std::vector<double> frames_shown(double first, const std::vector<ViewerEventLine>& events) {
  std::vector<double> frames{first};
  for (const ViewerEventLine& e : events)
    if (e.kind == ViewerEventLine::Kind::Frame) frames.push_back(e.frame);
  return frames;
}

// Nothing the draw writes may be a file it reads (an image of a Read node
// at any frame of its sequence, the events, the script for the picture) or
// the other file it writes; checked before anything is drawn.
void check_outputs_apart(const Graph& graph, const DrawRequest& request,
                         const std::vector<double>& frames) {
  struct Output {
    const char* option;
    const std::string& path;
    const char* instead;
  };
  const Output outputs[] = {
      {"--output", request.output, "draw the picture to a file of its own"},
      {"--save", request.save, "save the script to a file of its own, or over the script itself"},
  };
  if (!request.save.empty() && file_identity(request.save) == file_identity(request.output))
    throw Zy::Image::Error("--save " + request.save + " and --output " + request.output +
                           " name the same file: give each a file of its own.");
  for (const Output& o : outputs) {
    if (o.path.empty()) continue;
    const std::string identity = file_identity(o.path);
    std::optional<std::string> read = reader_of(graph, o.path, frames);
    if (!read && !request.events.empty() && identity == file_identity(request.events))
      read = "the events file";
    if (!read && o.path == request.output && identity == file_identity(request.script))
      read = "the script";
    if (read)
      throw Zy::Image::Error(std::string(o.option) + " " + o.path + " is " + *read + ": " +
                             o.instead + ".");
  }
}

std::string number_text(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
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
    // As in a window: the node's panel is open, so the loaded and --set
    // settings decide which curves show and whether edits set keys.
    ShownPanel panel;
    panel.show(&node);
    Iop& iop = *dynamic_cast<Iop*>(node.op());
    iop.validate(true);
    const Format& format = iop.format();
    const double width = std::round(format.width() * request.zoom);
    const double height = std::round(format.height() * request.zoom);
    const std::string picture = "The picture of " + node.name() + " at zoom " +
                                number_text(request.zoom) + " would be " +
                                std::to_string(static_cast<long>(width)) + " x " +
                                std::to_string(static_cast<long>(height)) + " pixels";
    if (!(width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide))
      throw Zy::Image::Error(picture + "; each side must be 1 to " +
                             std::to_string(static_cast<int>(kMaxSide)) + ".");
    const double bytes = width * height * kPictureBytesPerPixel;
    const MemoryRoom room = memory_room();
    if (bytes > room.bytes)
      throw Zy::Image::Error(picture + " and need " + gigabytes(bytes) +
                             " of memory to draw, and " + room.describe() + ".");
    check_outputs_apart(*graph, request, frames_shown(frame, events));
    viewer.set_size(static_cast<int>(width), static_cast<int>(height));
    viewer.set_view(static_cast<float>(request.zoom), Vector2(0.0f, 0.0f));

    select_points(viewer, node, request.select);
    // A panel button runs to its end; what it says goes to the standard
    // error stream, as `morvane track` says it.
    const GraphLoader load = [&session, &request] {
      return session.load(request.script, request.settings);
    };
    // An edit that leaves other keys holding the old curves is said once.
    OldCurvesNotice old_curves;
    old_curves.watch(node);
    apply_viewer_events(
        viewer, events, request.events,
        [&] {
          panel.refresh();
          const std::string said = old_curves.after_input(viewer.frame());
          if (!said.empty()) std::cerr << "morvane: " << said << '\n';
        },
        [&](const std::string& command) {
          for (const std::string& line : run_panel_command(command, viewer, *graph, load))
            std::cerr << "morvane: " << line << '\n';
        });

    viewer.render_images();
    OffscreenGL gl(viewer.width(), viewer.height());
    viewer.draw();
    // The picture is what the display shows: its values are written as they are.
    WriteSettings as_shown;
    as_shown.colour_space = kRawColourSpace;
    write_image(request.output, picture_plane(gl.read_rgba(), gl.width(), gl.height()), gl.width(),
                gl.height(), as_shown);
    // Saved last: a draw that fails leaves the script as it was.
    if (!request.save.empty()) save_script(*graph, request.save);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "morvane: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace morvane
