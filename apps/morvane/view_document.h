// SPDX-License-Identifier: Apache-2.0
// The script `morvane view` edits: its graph, the node shown, the frame shown,
// and whether the graph differs from what was last saved. Saving writes the
// script as `morvane script` prints it, after the comment block that opened
// the file, through the host's one atomic writer, and notices when another
// program changed the file meanwhile.
#pragma once

#include <memory>
#include <optional>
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
  void show_node(Zy::Host::Node& node) { node_ = &node; }

  // The Root's range, or frames 1 to 1.
  Zy::Host::Graph::FrameRange frame_range() const;
  double frame() const { return frame_; }
  // Shows `frame` on every node's user interface context.
  void set_frame(double frame);
  // The frames at which the shown node's knobs hold keys.
  std::set<int> key_frames();

  // The script text as it would be saved now: the comment lines that began
  // the file (up to its first node), then the graph as the host writes it.
  std::string text() const;
  // Whether text() differs from the text last saved (or read).
  bool modified() const { return text() != saved_text_; }
  // Whether the file on the disk is no longer what was read or last saved
  // (another program wrote it); a file that is gone has not changed.
  bool changed_on_disk() const;
  // Writes text() to path() atomically (Zy::Host::write_file_atomically:
  // through a symbolic link, keeping the file's mode). Throws
  // Zy::Host::FileWriteError "Cannot write PATH: WHY." and leaves the file
  // as it was.
  void save();
  // Writes text() to `path` as save() does and makes it the document's path.
  void save_as(const std::string& path);

 private:
  void write(const std::string& path);

  std::string path_;
  std::unique_ptr<Zy::Host::Graph> graph_;
  Zy::Host::Node* node_ = nullptr;
  double frame_ = 1.0;
  std::string header_;      // the comment lines before the first node
  std::string saved_text_;  // text() when last saved or read
  // The file's bytes when read or last saved; none when it could not be read.
  std::optional<std::string> disk_bytes_;
};

}  // namespace morvane
