// SPDX-License-Identifier: Apache-2.0
// The warping image operator: input 0 resampled through the warp of its
// embedded geometry operator. The node's own operator and the child that
// warps the second input are both of this class.
#pragma once

#include "Zy/Image/Render.h"
#include "warp/warp_geo.h"

namespace Zarn::Morvane {

class MorvaneIop;

class MorvaneMath : public Zy::Image::Render {
 public:
  explicit MorvaneMath(Zy::Image::Node* node);
  ~MorvaneMath() override;

  const char* help_text() const override { return "internal"; }
  const char* class_name() const override { return "MorvaneMath"; }
  void fill_row(int y, int x, int r, const Zy::Image::ChannelSet& channels,
                Zy::Image::Row& row) override;
  Zy::Image::GeoOp* render_geometry() override { return &warp_geo; }

  WarpGeo warp_geo;

 protected:
  friend class MorvaneIop;  // validates, requests and fills through its child

  void _validate(bool for_real) override;
  void _request_region(int x, int y, int r, int t, const Zy::Image::ChannelSet& channels,
                       int count) override;

  // Grows the output box to hold the destination curves and their tangents.
  void grow_box_from_curves();
};

}  // namespace Zarn::Morvane
