// SPDX-License-Identifier: Apache-2.0
// The edited script: shown node, shown frame, key frames and atomic saving.
#include "view_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "Zy/Host/ReadOp.h"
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

std::string system_reason(int error) {
  return std::strerror(error);
}

// Writes all of `text` to `fd`; false with errno set on failure.
bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

ViewDocument::ViewDocument(std::string path, std::unique_ptr<Graph> graph,
                           const std::string& node_name)
    : path_(std::move(path)), graph_(std::move(graph)), node_(choose_node(*graph_, node_name)) {
  frame_ = frame_range().first;
  set_frame(frame_);
  saved_text_ = text();
}

void ViewDocument::show_node(Node& node) {
  node_ = &node;
  node_->show_panel();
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
  graph_->write(out);
  return out.str();
}

void ViewDocument::save() {
  namespace fs = std::filesystem;
  const std::string content = text();
  const fs::path target(path_);
  // Hidden and beside the script, so the rename stays on one file system.
  const fs::path temp = target.parent_path() /
                        ("." + target.filename().string() + ".saving-" + std::to_string(getpid()));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("Cannot save " + path_ + ": " + system_reason(errno) + ".");
  const bool written = write_all(fd, content) && ::fsync(fd) == 0;
  const int write_error = errno;
  if (::close(fd) != 0 || !written) {
    ::unlink(temp.c_str());
    throw std::runtime_error("Cannot save " + path_ + ": " +
                             system_reason(written ? errno : write_error) + ".");
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int rename_error = errno;
    ::unlink(temp.c_str());
    throw std::runtime_error("Cannot save " + path_ + ": " + system_reason(rename_error) + ".");
  }
  saved_text_ = content;
}

}  // namespace morvane
