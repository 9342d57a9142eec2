// SPDX-License-Identifier: Apache-2.0
// The pictures a node's curves lie on, read through the host's graph at each
// frame as a render reads them: the knobs stored for the frame, then the
// node's input rendered over its whole frame at full size. The files of the
// next few frames are decoded ahead on threads of their own (the graph
// itself is used on the calling thread only) and handed to their Read nodes
// when their frame comes.
#pragma once

#include <deque>
#include <future>
#include <string>
#include <vector>

#include "Zy/Host/Graph.h"
#include "Zy/Host/ImageFile.h"
#include "Zy/Host/ReadOp.h"
#include "Zy/Image/Iop.h"
#include "frame_source.h"

namespace Zarn::Morvane {

class GraphFrameSource : public FrameSource {
 public:
  // The image on input `input` of `node`, a node of `graph`. Throws
  // TrackError when nothing is connected there or it gives no image. The
  // graph must stay untouched by anything else while frames are read.
  GraphFrameSource(const Zy::Host::Graph& graph, const Zy::Host::Node& node, int input);

  ~GraphFrameSource() override;

  Zy::Image::ImagePlane frame(int frame) override;
  void will_read(const std::vector<int>& frames) override;
  std::string describe() const override { return description_; }

  // Checks, reading headers only, that every Read node that the input reads
  // from opens its file at every frame from `first` to `last`, as a render
  // does before its first pixel. Throws the host's error naming the node and
  // the file.
  void check_frames(int first, int last) const;

 private:
  // One Read node's file of a frame to come, being decoded.
  struct Decoding {
    Zy::Host::ReadOp* read;
    std::string path;
    std::future<Zy::Host::ImageFile> image;
  };
  struct Ahead {
    int frame;
    std::vector<Decoding> files;
  };
  // Starts decoding the planned frames after the one asked for, up to the
  // read-ahead depth.
  void read_ahead();

  const Zy::Host::Graph& graph_;
  Zy::Image::Iop* input_ = nullptr;
  std::string description_;
  std::vector<Zy::Host::ReadOp*> reads_;  // the Read nodes the input reads from
  std::vector<int> plan_;
  size_t planned_ = 0;  // the next frame of the plan to start decoding
  std::deque<Ahead> ahead_;
};

}  // namespace Zarn::Morvane
