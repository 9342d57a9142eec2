// SPDX-License-Identifier: Apache-2.0
// The script `morvane view` edits: its graph, the node shown, the frame shown,
// and whether the graph differs from what was last saved. Saving writes the
// script as `morvane script` prints it, atomically.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "Zy/Host/Graph.h"

namespace morvane {

class ViewDocument {
 public:
  // Takes the graph read from `path`; the shown node is `node_name` or, when
  // that is empty, the first node that is not a Read or Write node (else the
  // first). Throws std::invalid_argument for a `node_name` the graph lacks.
  ViewDocument(std::string path, std::unique_ptr<Zy::Host::Graph> graph,
               const std::string& node_name);

  const std::string& path() const { return path_; }
  Zy::Host::Graph& graph() { return *graph_; }
  Zy::Host::Node& node() { return *node_; }
  void show_node(Zy::Host::Node& node);

  // The Root's range, or frames 1 to 1.
  Zy::Host::Graph::FrameRange frame_range() const;
  double frame() const { return frame_; }
  // Shows `frame` on every node's user interface context.
  void set_frame(double frame);
  // The frames at which the shown node's knobs hold keys.
  std::set<int> key_frames();

  // The script text as it would be saved now.
  std::string text() const;
  // Whether text() differs from the text last saved (or read).
  bool modified() const { return text() != saved_text_; }
  // Writes text() to path() through a temporary file in the same folder that
  // is renamed into place. Throws std::runtime_error "Cannot save PATH: WHY."
  // and leaves the file as it was.
  void save();

 private:
  std::string path_;
  std::unique_ptr<Zy::Host::Graph> graph_;
  Zy::Host::Node* node_ = nullptr;
  double frame_ = 1.0;
  std::string saved_text_;
};

}  // namespace morvane
