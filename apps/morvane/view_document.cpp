// SPDX-License-Identifier: Apache-2.0
// The edited script: shown node, shown frame, key frames and saving.
#include "view_document.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "Zy/Host/AtomicFile.h"
#include "Zy/Host/ReadOp.h"
#include "Zy/Host/TextFile.h"
#include "Zy/Host/WriteOp.h"

namespace morvane {

using Zy::Host::Graph;
using Zy::Host::Node;

namespace {

bool is_file_node(const Node& node) {
  return dynamic_cast<Zy::Host::ReadOp*>(node.op()) || dynamic_cast<Zy::Host::WriteOp*>(node.op());
}

Node* choose_node(const Graph& graph, const std::string& name) {
  if (!name.empty()) {
    Node* node = graph.find(name);
    if (!node) throw std::invalid_argument("the script has no node named " + name + ".");
    return node;
  }
  if (graph.nodes().empty()) throw std::invalid_argument("the script has no node to show.");
  for (const auto& node : graph.nodes())
    if (!is_file_node(*node)) return node.get();
  return graph.nodes().front().get();
}

// The file's bytes, or none when it cannot be read.
std::optional<std::string> file_bytes(const std::string& path) {
  try {
    return Zy::Host::read_text_file(path, "script");
  } catch (const Zy::Host::TextFileError&) {
    return std::nullopt;
  }
}

// The comment lines (and blank lines among them) before the first node of
// script text, each ending in a line break; a script reads back the same
// with them, since they are comments.
std::string header_comments(const std::string& text) {
  std::string header, blanks;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
      blanks += "\n";
      continue;
    }
    if (line[first] != '#') break;
    header += blanks + line.substr(0, line.find_last_not_of(" \t\r") + 1) + "\n";
    blanks.clear();
  }
  return header;
}

}  // namespace

ViewDocument::ViewDocument(std::string path, std::unique_ptr<Graph> graph,
                           const std::string& node_name)
    : path_(std::move(path)), graph_(std::move(graph)), node_(choose_node(*graph_, node_name)) {
  frame_ = frame_range().first;
  set_frame(frame_);
  disk_bytes_ = file_bytes(path_);
  if (disk_bytes_) header_ = header_comments(*disk_bytes_);
  saved_text_ = text();
}

Graph::FrameRange ViewDocument::frame_range() const {
  return graph_->frame_range().value_or(Graph::FrameRange{});
}

void ViewDocument::set_frame(double frame) {
  frame_ = frame;
  for (const auto& node : graph_->nodes()) node->set_ui_frame(frame);
}

std::set<int> ViewDocument::key_frames() {
  std::set<int> frames;
  for (Zy::Image::Knob* knob : node_->knobs()) knob->collect_key_frames(frames);
  return frames;
}

std::string ViewDocument::text() const {
  std::ostringstream out;
  out << header_;
  graph_->write(out);
  return out.str();
}

bool ViewDocument::changed_on_disk() const {
  std::error_code error;
  if (!std::filesystem::exists(path_, error)) return false;
  // A file that cannot be read now may well have changed.
  const std::optional<std::string> now = file_bytes(path_);
  return !now || now != disk_bytes_;
}

void ViewDocument::write(const std::string& path) {
  const std::string content = text();
  Zy::Host::write_file_atomically(path, std::vector<unsigned char>(content.begin(), content.end()));
  saved_text_ = content;
  disk_bytes_ = content;
}

void ViewDocument::save() {
  write(path_);
}

void ViewDocument::save_as(const std::string& path) {
  write(path);
  path_ = path;
}

}  // namespace morvane
