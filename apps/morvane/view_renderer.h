// SPDX-License-Identifier: Apache-2.0
// The background render of `morvane view`: a thread with its own copy of the
// graph renders the exact image of the shown node while the window stays
// responsive. The window hands over the knob values it shows; a newer
// request cancels the render in flight, whose result is never shown.
//
// The copy is made once from the script file (so images are read once) and
// kept in step by knob script text, which is what the knobs save and undo
// already: no knob, operator or image is shared between the two threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Zy/Host/Graph.h"
#include "Zy/Image/ImagePlane.h"
#include "Zy/Image/Iop.h"

namespace morvane {

// One knob's value as script text.
struct KnobText {
  std::string node;
  std::string knob;
  std::string text;
  bool operator==(const KnobText& o) const {
    return node == o.node && knob == o.knob && text == o.text;
  }
};

// Every valued knob of every node of `graph`, in graph and declaration order.
std::vector<KnobText> knob_texts(Zy::Host::Graph& graph);

struct PaneRenderRequest {
  uint64_t generation = 0;  // increases with every request
  std::string node;         // the node whose output is rendered
  double frame = 1.0;
  float proxy = 1.0f;  // output pixels per full-size pixel
  std::vector<KnobText> knobs;
};

// An image that textures the node's preview geometry, full size: the
// output of the node named `node`; `area` is what its texture coordinates
// span.
struct PreviewInput {
  std::string node;
  Zy::Image::ImagePlane image;
  Zy::Image::Box area;
};

struct PaneRenderResult {
  uint64_t generation = 0;
  float proxy = 1.0f;
  Zy::Image::ImagePlane image;  // empty when the render failed
  std::string error;            // why it failed
  double seconds = 0.0;         // from the request to the finished image
  // The images the node's preview geometry is textured with that are new
  // since the last result (the same input at the same frame is not sent
  // again).
  std::vector<PreviewInput> inputs;
  // Whether the node lays preview geometry at all.
  bool has_preview = false;
};

class BackgroundRenderer {
 public:
  // Takes `graph` for the thread's own; `wake` is called from the thread
  // whenever a result is ready.
  BackgroundRenderer(std::unique_ptr<Zy::Host::Graph> graph, std::function<void()> wake);
  // Cancels the render in flight and joins the thread.
  ~BackgroundRenderer();
  BackgroundRenderer(const BackgroundRenderer&) = delete;
  BackgroundRenderer& operator=(const BackgroundRenderer&) = delete;

  // Replaces any request not yet started and cancels one in flight.
  void request(PaneRenderRequest request);
  // The newest result not yet taken, if any; results older than the newest
  // request are dropped.
  std::optional<PaneRenderResult> take();
  // Whether a request is waiting or rendering.
  bool busy() const;

 private:
  void run();
  PaneRenderResult render(const PaneRenderRequest& request);
  bool stale(uint64_t generation) const;

  std::unique_ptr<Zy::Host::Graph> graph_;
  std::function<void()> wake_;
  void render_preview_input(Zy::Image::Iop& iop, double frame, bool upstream_changed,
                            PaneRenderResult& result);

  // Thread only: the texts the thread's graph holds, and the frame each
  // input was last sent for as a preview texture.
  std::vector<KnobText> applied_;
  std::map<const void*, double> preview_frames_;

  mutable std::mutex lock_;
  std::condition_variable wanted_;
  std::optional<PaneRenderRequest> pending_;
  std::optional<PaneRenderResult> result_;
  uint64_t newest_ = 0;
  bool rendering_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: starts after everything it reads
};

}  // namespace morvane
