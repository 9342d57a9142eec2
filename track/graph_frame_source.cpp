// SPDX-License-Identifier: Apache-2.0
// Frames rendered through the graph, their files decoded ahead.
#include "graph_frame_source.h"

#include <algorithm>
#include <set>
#include <thread>

#include "Zy/Host/RowEngine.h"
#include "track_request.h"

namespace Zarn::Morvane {

namespace {

// Frames decoded ahead: enough to keep the decoding, far slower than the
// tracking, off the track's path, and few enough to bound memory (a 4K
// float frame is about 130 MB).
int read_ahead_depth() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 6);
}

void store_knobs(const Zy::Host::Graph& graph, int frame) {
  Zy::Image::OutputContext context;
  context.setFrame(frame);
  for (const auto& node : graph.nodes()) node->store_knobs(context);
}

// Every operator the input reads from, itself included, once each.
std::vector<Zy::Image::Op*> upstream(Zy::Image::Op* input) {
  std::vector<Zy::Image::Op*> ops, todo{input};
  std::set<Zy::Image::Op*> seen;
  while (!todo.empty()) {
    Zy::Image::Op* op = todo.back();
    todo.pop_back();
    if (!op || !seen.insert(op).second) continue;
    ops.push_back(op);
    for (int n = 0; n < op->inputs(); ++n) todo.push_back(op->input(n));
  }
  return ops;
}

}  // namespace

GraphFrameSource::GraphFrameSource(const Zy::Host::Graph& graph, const Zy::Host::Node& node,
                                   int input)
    : graph_(graph) {
  Zy::Image::Op* op = node.op();
  char buffer[64] = {};
  const char* label = op->input_label(input, buffer);
  const std::string name = label && *label ? label : std::to_string(input);
  description_ = "input " + name + " of node " + node.name();
  if (input >= op->inputs() || !op->input(input))
    throw TrackError("Node " + node.name() + " has nothing connected to its input " + name +
                     ", the picture its curves lie on.");
  input_ = dynamic_cast<Zy::Image::Iop*>(op->input(input));
  if (!input_)
    throw TrackError("Node " + node.name() + " has no image on its input " + name +
                     ", the picture its curves lie on.");
  for (Zy::Image::Op* up : upstream(input_))
    if (auto* read = dynamic_cast<Zy::Host::ReadOp*>(up)) reads_.push_back(read);
}

GraphFrameSource::~GraphFrameSource() {
  for (Ahead& frame : ahead_)
    for (Decoding& file : frame.files) file.image.wait();
}

void GraphFrameSource::will_read(const std::vector<int>& frames) {
  plan_ = frames;
  planned_ = 0;
}

void GraphFrameSource::read_ahead() {
  while (planned_ < plan_.size() && ahead_.size() < static_cast<size_t>(read_ahead_depth())) {
    Ahead frame{plan_[planned_++], {}};
    for (Zy::Host::ReadOp* read : reads_) {
      // The name and colour space are taken here, on the graph's thread; the
      // decoding thread sees only them.
      std::string path = read->file_for_frame(frame.frame);
      auto image = std::async(std::launch::async, [path, space = read->colorspace] {
        return Zy::Host::read_image(path, space);
      });
      frame.files.push_back({read, std::move(path), std::move(image)});
    }
    ahead_.push_back(std::move(frame));
  }
}

Zy::Image::ImagePlane GraphFrameSource::frame(int frame) {
  // Frames asked for out of the plan's order drop what was read ahead.
  while (!ahead_.empty() && ahead_.front().frame != frame) {
    for (Decoding& file : ahead_.front().files) file.image.wait();
    ahead_.pop_front();
  }
  if (ahead_.empty()) {
    const auto at = std::find(plan_.begin(), plan_.end(), frame);
    planned_ = static_cast<size_t>(at - plan_.begin());
  }
  read_ahead();
  if (!ahead_.empty() && ahead_.front().frame == frame) {
    for (Decoding& file : ahead_.front().files) {
      try {
        file.read->offer(file.path, file.image.get());
      } catch (const std::exception&) {
        // Not offered: the node reads the file itself and reports the
        // fault, naming itself.
      }
    }
    ahead_.pop_front();
    read_ahead();
  }
  store_knobs(graph_, frame);
  Zy::Image::OutputContext context;
  context.setFrame(frame);
  Zy::Image::ImagePlane plane = Zy::Host::render(*input_, context, Zy::Image::Mask_RGB, {});
  Zy::Host::check_frame_has_pixels(*input_);
  return plane;
}

void GraphFrameSource::check_frames(int first, int last) const {
  store_knobs(graph_, first);  // the file names the checks look at
  for (Zy::Host::ReadOp* read : reads_) read->check_frames(first, last);
}

}  // namespace Zarn::Morvane
