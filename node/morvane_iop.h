// SPDX-License-Identifier: Apache-2.0
// The "Morvane" node's operator: dispatches on the output mode between its
// own warp of input 0, the child's warp of input 1 and their blend, and holds
// the node-level knob values.
#pragma once

#include "Zy/Image/PositionMapper.h"
#include "node/morvane_math.h"

namespace Zarn::Morvane {

class Grid_Knob;

// Output modes, the values of the "showwhat" knob.
enum ShowWhat : int32_t {
  Show_Src = 0,
  Show_SrcWarp = 1,
  Show_Dst = 2,
  Show_DstWarp = 3,
  Show_Blend = 4,
};

class MorvaneIop : public MorvaneMath, public Zy::Image::PositionMapper {
 public:
  explicit MorvaneIop(Zy::Image::Node* node);
  ~MorvaneIop() override;

  void knobs(Zy::Image::Knob_Closure& f) override;
  int knob_changed(Zy::Image::Knob* k) override;
  void build_handles(Zy::Image::ViewerContext* ctx) override;
  const char* help_text() const override;
  const char* input_label(int input, char* buffer) const override;
  const char* class_name() const override { return "Morvane"; }
  void fill_row(int y, int x, int r, const Zy::Image::ChannelSet& channels,
                Zy::Image::Row& row) override;

  // The mapping of the output mode onto each input it shows: src and dst
  // unwarped, srcwarp's warp of src, dstwarp's of dst, and in blend both
  // warps at the amounts the blend renders them with (unless the blend
  // shows only one image). Validates the node for the stored context; the
  // warps are the render's own, so the numbers are its numbers.
  bool prepare_position_map(int input) override;
  void map_positions(int input, const double* xy, double* out, size_t count) const override;

  StrokeSet temp_buffer;  // shared by the copy and paste buttons of both curve sets
  float blend = 0.0f;
  MorvaneMath* dst_warp = nullptr;  // warps input 1 back; made on first need
  Grid_Knob* src_knob = nullptr;
  Grid_Knob* dst_knob = nullptr;
  bool autokey = true;
  bool showboth = false;
  int32_t showwhat = Show_Blend;
  double distortion[2] = {1.0, 1.0};  // source, destination

 protected:
  void _validate(bool for_real) override;
  void _request_region(int x, int y, int r, int t, const Zy::Image::ChannelSet& channels,
                       int count) override;

 private:
  // Makes the child on first need, then feeds it the node's input 1 and
  // parameters and validates it with the warp amount.
  void prepare_child(double amount, bool for_real);
  // The node's output info becomes the child's.
  void copy_child_info();
  // The warp the output mode shows input `input` through, or null when it
  // shows that input unwarped or not at all.
  const WarpGeo* shown_warp(int input) const;
  // Whether the output mode shows input `input` as it stands.
  bool shows_unwarped(int input) const;
  // The child's row, or black when there is no child.
  void child_row(int y, int x, int r, const Zy::Image::ChannelSet& channels, Zy::Image::Row& row);
};

}  // namespace Zarn::Morvane
