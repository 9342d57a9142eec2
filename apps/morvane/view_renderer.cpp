// SPDX-License-Identifier: Apache-2.0
// The render thread of `morvane view`.
#include "view_renderer.h"

#include <algorithm>
#include <chrono>

#include "Zy/Host/HostKnobs.h"
#include "Zy/Host/RowEngine.h"
#include "Zy/Image/GeoOp.h"
#include "Zy/Image/GeometryList.h"
#include "Zy/Image/Iop.h"
#include "Zy/Image/ViewerContext.h"

namespace morvane {

using Zy::Host::Graph;

namespace {

// Thrown from the row engine's progress call to abandon a stale render.
struct Cancelled {};

bool holds_value(const Zy::Image::Knob& knob) {
  const auto* host = dynamic_cast<const Zy::Host::HostKnob*>(&knob);
  return !host || host->holds_value();
}

}  // namespace

std::vector<KnobText> knob_texts(Graph& graph) {
  std::vector<KnobText> texts;
  for (const auto& node : graph.nodes())
    for (Zy::Image::Knob* knob : node->knobs())
      if (holds_value(*knob))
        texts.push_back({node->name(), knob->name(), Zy::Host::knob_script_text(*knob)});
  return texts;
}

BackgroundRenderer::BackgroundRenderer(std::unique_ptr<Graph> graph, std::function<void()> wake)
    : graph_(std::move(graph)),
      wake_(std::move(wake)),
      applied_(knob_texts(*graph_)),
      thread_([this] { run(); }) {}

BackgroundRenderer::~BackgroundRenderer() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wanted_.notify_all();
  thread_.join();
}

void BackgroundRenderer::request(PaneRenderRequest request) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    newest_ = request.generation;
    pending_ = std::move(request);
  }
  wanted_.notify_all();
}

std::optional<PaneRenderResult> BackgroundRenderer::take() {
  std::lock_guard<std::mutex> hold(lock_);
  std::optional<PaneRenderResult> result;
  result.swap(result_);
  return result;
}

bool BackgroundRenderer::busy() const {
  std::lock_guard<std::mutex> hold(lock_);
  return pending_.has_value() || rendering_;
}

bool BackgroundRenderer::stale(uint64_t generation) const {
  std::lock_guard<std::mutex> hold(lock_);
  return stopping_ || generation != newest_;
}

void BackgroundRenderer::run() {
  for (;;) {
    PaneRenderRequest request;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wanted_.wait(hold, [this] { return stopping_ || pending_.has_value(); });
      if (stopping_) return;
      request = std::move(*pending_);
      pending_.reset();
      rendering_ = true;
    }
    PaneRenderResult result;
    bool cancelled = false;
    try {
      result = render(request);
    } catch (const Cancelled&) {
      cancelled = true;
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      rendering_ = false;
      if (!cancelled && request.generation == newest_) {
        // Textures of a result not yet taken go with this one: the window
        // is sent each input only when it changes.
        if (result_)
          for (PreviewInput& older : result_->inputs)
            if (std::none_of(result.inputs.begin(), result.inputs.end(),
                             [&](const PreviewInput& p) { return p.node == older.node; }))
              result.inputs.push_back(std::move(older));
        result_ = std::move(result);
      } else if (!result.inputs.empty()) {
        preview_frames_.clear();  // never reached the window: send them again
      }
    }
    if (!cancelled) wake_();
  }
}

PaneRenderResult BackgroundRenderer::render(const PaneRenderRequest& request) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  PaneRenderResult result;
  result.generation = request.generation;
  result.proxy = request.proxy;
  try {
    // Only the knobs whose text changed are read again, so a Read node keeps
    // its image and an unchanged warp is not refitted.
    bool upstream_changed = false;  // a knob of another node than the one shown
    for (size_t i = 0; i < request.knobs.size(); ++i) {
      const KnobText& wanted = request.knobs[i];
      if (i < applied_.size() && applied_[i] == wanted) continue;
      Zy::Host::Node* node = graph_->find(wanted.node);
      Zy::Image::Knob* knob = node ? node->knob(wanted.knob) : nullptr;
      if (knob) knob->read_script(wanted.text.c_str());
      upstream_changed |= wanted.node != request.node;
    }
    applied_ = request.knobs;
    Zy::Host::Node* node = graph_->find(request.node);
    auto* iop = node ? dynamic_cast<Zy::Image::Iop*>(node->op()) : nullptr;
    if (!iop) throw std::runtime_error("the node " + request.node + " makes no image.");
    Zy::Image::OutputContext context;
    context.setFrame(request.frame);
    context.set_proxy(Zy::Image::Vector2(request.proxy, request.proxy),
                      Zy::Image::Vector2(0.0f, 0.0f));
    for (const auto& each : graph_->nodes()) each->store_knobs(context);
    Zy::Host::RenderOptions options;
    const uint64_t generation = request.generation;
    options.progress = [this, generation](int, int) {
      if (stale(generation)) throw Cancelled{};
    };
    result.image = Zy::Host::render(*iop, context, Zy::Image::Mask_RGBA, options);
    render_preview_input(*iop, request.frame, upstream_changed, result);
  } catch (const Cancelled&) {
    throw;
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return result;
}

void BackgroundRenderer::render_preview_input(Zy::Image::Iop& iop, double frame,
                                              bool upstream_changed, PaneRenderResult& result) {
  // The geometry the node lays for a viewer names the images it is textured
  // with (a morph's blend lays one for each photograph); an inert context
  // collects it without drawing.
  Zy::Image::ViewerContext probe;
  iop.build_handles(&probe);
  if (upstream_changed) preview_frames_.clear();
  for (Zy::Image::GeoOp* geometry : probe.geometry()) {
    const Zy::Image::GeometryList& list = geometry->geometry();
    for (int o = 0; o < list.objects(); ++o) {
      Zy::Image::Iop* material = list.object(o).material;
      Zy::Image::Iop* input = material ? material->input(0) : nullptr;
      // The window finds the texture's source by its node's name.
      if (!input || !input->node()) continue;
      result.has_preview = true;
      const auto sent = preview_frames_.find(input);
      if (sent != preview_frames_.end() && sent->second == frame) continue;
      // At full size: the geometry's texture coordinates span the input's
      // full-size format.
      Zy::Image::OutputContext context;
      context.setFrame(frame);
      input->validate(true);
      PreviewInput preview;
      preview.node = input->node()->name();
      preview.area = input->full_size_format();
      preview.image = Zy::Host::render(*input, context, preview.area, Zy::Image::Mask_RGBA, {});
      result.inputs.push_back(std::move(preview));
      preview_frames_[input] = frame;
    }
  }
}

}  // namespace morvane
