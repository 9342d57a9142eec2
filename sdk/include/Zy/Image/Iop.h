// SPDX-License-Identifier: Apache-2.0
// Image operators: output info, input requests, rows and filtered samples.
#pragma once

#include <memory>

#include "Box.h"
#include "ChannelSet.h"
#include "Format.h"
#include "Op.h"
#include "Vector2.h"

namespace Zy::Image {

class Row;
class Pixel;
class ImagePlane;

// What an image operator produces: data box, formats and channels.
struct IopInfo {
  Box box;                                   // where the data is; zero outside
  const Format* format = nullptr;            // the frame, in output (proxy) pixels
  const Format* full_size_format = nullptr;  // the frame in full-size pixels
  ChannelSet channels;
  int first_frame = 1;
  int last_frame = 1;
};

class Iop : public Op {
 public:
  explicit Iop(Node* node);
  ~Iop() override;

  const IopInfo& info() const { return info_; }
  const Format& format() const;
  const Format& full_size_format() const;
  const ChannelSet& channels() const { return info_.channels; }

  // Image input n, or null when it is unconnected or not an image operator.
  Iop* input(int n) const;

  // Asks this operator for an area (or, without an area, its whole box) of
  // the channels for `count` uses; accumulates until forget_request(). Both
  // drop the pixels cached for sample(); the host calls them before rows.
  void request(int x, int y, int r, int t, const ChannelSet& channels, int count);
  void request(const ChannelSet& channels, int count);
  void forget_request();
  const Box& requested_box() const { return requested_box_; }
  const ChannelSet& requested_channels() const { return requested_channels_; }
  int request_count() const { return request_count_; }

  // Fills `row` for columns x <= X < r of row y with `channels`: the data box
  // through fill_row, zeros outside it and for channels this operator lacks.
  void get(int y, int x, int r, const ChannelSet& channels, Row& row);

  // Filtered value of every channel of `out` around `center` (this
  // operator's pixels; pixel (X, Y) covers X..X+1, Y..Y+1, its centre at
  // +0.5), the footprint spanned by the derivatives du and dv; 0 outside the
  // data. Reads the requested area (the whole box when nothing was
  // requested), computed once on the first sample. Safe to call from many
  // threads at once. The filter is described in sample.cpp.
  void sample(const Vector2& center, const Vector2& du, const Vector2& dv, Pixel& out);

  // Computes one row span; the host calls it only inside the data box.
  virtual void fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) = 0;

 protected:
  void _validate(bool for_real) override;
  // Forwards the request to the inputs; the default asks input 0 for the same area.
  virtual void _request_region(int x, int y, int r, int t, const ChannelSet& channels, int count);

  // Output info becomes that of input n (validated first); no input: empty.
  void copy_info(int n);
  void copy_info() { copy_info(0); }

  // Sources whose pixels already sit in memory return them, and samples read
  // them there instead of a copy; the plane must stay until forget_request().
  virtual const ImagePlane* memory_plane() const { return nullptr; }

  IopInfo info_;

 private:
  struct SampleCache;
  // The pixels that samples read, made on the first sample.
  const ImagePlane& sample_plane();

  Box requested_box_;
  ChannelSet requested_channels_;
  int request_count_ = 0;
  std::unique_ptr<SampleCache> sample_cache_;
};

}  // namespace Zy::Image
