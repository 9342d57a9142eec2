// SPDX-License-Identifier: Apache-2.0
// The node's operator: construction, names, output modes and requests.
#include "node/morvane_iop.h"

#include <memory>

#include "Zy/Image/GeometryList.h"
#include "Zy/Image/ViewerContext.h"

namespace Zarn::Morvane {

using namespace Zy::Image;

namespace {
const char* const kHelp =
    "<b>Morvane</b> transforms a source image from its original shape into a deformed "
    "image.<br><br>Deformations can be defined by creating multiple independent bezier curves. "
    "The 'source' curves are relative to the original image and define where to warp 'from' "
    "while the 'destination' curves are relative to the destination image and define where to "
    "warp the source image at the source spline area 'to'.<br><br>The controls work similar to "
    "the Bezier operator.<br>Use Ctrl+Alt+click to create more points.<br>If no points are "
    "selected, Ctrl+Alt+click will start a new curve.";
// The opacity a viewer gives the preview objects of `geometry` (their point
// attribute "alpha").
void set_preview_opacity(GeoOp& geometry, float opacity) {
  GeometryList& list = geometry.geometry();
  for (int o = 0; o < list.objects(); ++o) {
    Attribute* alpha = list.writable_attribute(o, Group_Points, "alpha", Attrib_Float);
    for (int i = 0; i < alpha->size(); ++i) *alpha->element(i) = opacity;
  }
}

}  // namespace

MorvaneIop::MorvaneIop(Node* node) : MorvaneMath(node) {
  // The sets are handed over only after the last allocation of the
  // constructor, so a failed allocation leaks neither: the destructor does
  // not run for an operator whose constructor threw.
  auto source = std::make_unique<StrokeSet>();
  auto destination = std::make_unique<StrokeSet>();
  source->colour = kSourceColour;
  destination->colour = kDestinationColour;
  inputs(2);
  warp_geo.src_curves = source.release();
  warp_geo.dst_curves = destination.release();
}

MorvaneIop::~MorvaneIop() {
  // The node's operator owns what it made; nothing uses the sets after the node.
  delete dst_warp;
  delete warp_geo.src_curves;
  delete warp_geo.dst_curves;
}

const char* MorvaneIop::help_text() const {
  return kHelp;
}

const char* MorvaneIop::input_label(int input, char*) const {
  return input == 0 ? "src" : "dst";
}

void MorvaneIop::build_handles(ViewerContext* ctx) {
  switch (showwhat) {
    case Show_SrcWarp:
      validate(false);
      Render::build_handles(ctx);
      break;
    case Show_DstWarp:
      validate(false);
      // Validation in this mode makes the child, but an operator that is
      // still valid from another mode has not run it and has no child yet.
      if (dst_warp) {
        dst_warp->build_handles(ctx);
        set_preview_opacity(dst_warp->warp_geo, 1.0f);
      }
      break;
    case Show_Blend: {
      validate(false);
      // Each warp that the blend takes, the child's over the node's with
      // the blend as its opacity, so the preview mixes what the output does.
      const double b = blend;
      if (b < 1) Render::build_handles(ctx);
      if (b > 0 && dst_warp) {
        dst_warp->build_handles(ctx);
        set_preview_opacity(dst_warp->warp_geo, b < 1 ? static_cast<float>(b) : 1.0f);
      }
      break;
    }
    default:
      Iop::build_handles(ctx);
  }
}

void MorvaneIop::_validate(bool for_real) {
  switch (showwhat) {
    case Show_Src:
      copy_info(0);
      break;
    case Show_SrcWarp:
      warp_geo.warp_amount = 1.0;
      MorvaneMath::_validate(for_real);
      break;
    case Show_Dst:
      copy_info(1);
      break;
    case Show_DstWarp:
      prepare_child(1.0, for_real);
      copy_child_info();
      break;
    case Show_Blend: {
      const double b = blend;
      if (b < 1) {
        warp_geo.warp_amount = distortion[0];
        MorvaneMath::_validate(for_real);
      }
      if (b > 0) {
        prepare_child(1 - distortion[1], for_real);
        if (b < 1)
          info_.box.merge(dst_warp->info().box);
        else
          copy_child_info();
      }
      break;
    }
    default:
      break;  // an unknown mode computes nothing
  }
}

void MorvaneIop::prepare_child(double amount, bool for_real) {
  auto feed = [this](MorvaneMath& child) {
    child.warp_geo.src_curves = warp_geo.src_curves;
    child.warp_geo.dst_curves = warp_geo.dst_curves;
    child.warp_geo.render_res = warp_geo.render_res;
    child.warp_geo.first_is_mask = warp_geo.first_is_mask;
    child.warp_geo.curve_res = warp_geo.curve_res;
    child.warp_geo.reverse = !warp_geo.reverse;
    // The child computes for the same frame and proxy as the node.
    child.setOutputContext(outputContext());
  };
  if (!dst_warp) {
    auto child = std::make_unique<MorvaneMath>(nullptr);
    child->parent(this);
    feed(*child);
    dst_warp = child.release();
  }
  dst_warp->set_input(0, Op::input(1), 0, 0);
  feed(*dst_warp);
  dst_warp->invalidate();
  dst_warp->warp_geo.warp_amount = amount;
  dst_warp->validate(for_real);
}

void MorvaneIop::copy_child_info() {
  info_ = dst_warp->info();
}

void MorvaneIop::_request_region(int x, int y, int r, int t, const ChannelSet& channels,
                                 int count) {
  switch (showwhat) {
    case Show_Src:
      if (Iop* in = input(0)) in->request(x, y, r, t, channels, count);
      break;
    case Show_SrcWarp:
      MorvaneMath::_request_region(x, y, r, t, channels, count);
      break;
    case Show_Dst:
      if (Iop* in = input(1)) in->request(x, y, r, t, channels, count);
      break;
    case Show_DstWarp:
      // The child comes from a validation in this mode; a host that asks
      // before validating gets no request rather than a crash.
      if (dst_warp) dst_warp->_request_region(x, y, r, t, channels, count);
      break;
    case Show_Blend:
      if (blend < 1) MorvaneMath::_request_region(x, y, r, t, channels, count);
      if (blend > 0 && dst_warp) dst_warp->_request_region(x, y, r, t, channels, count);
      break;
    default:
      break;
  }
}

}  // namespace Zarn::Morvane
