// SPDX-License-Identifier: Apache-2.0
// The "Read" node: an image file, a still or a numbered sequence, as float
// red, green, blue and alpha (alpha 1 where the file has none), red, green
// and blue converted from the file's colour space to scene linear.
//
// Validation reads the file's header only; the pixels are read when the
// node's output is requested, and only the rows requested (as far as the
// file's format allows). Under a proxy output context the node shows the
// file at the proxy scale: its format is the full-size frame times the scale,
// each side rounded to the nearest whole pixel (at least one), and each proxy
// pixel is the area average of the full-size pixels it covers (the filter of
// Iop::sample).
#pragma once

#include <string>

#include "Zy/Host/ApiNames.h"
#include "Zy/Host/ImageFile.h"
#include "Zy/Host/PlaneSource.h"
#include "Zy/Image/Format.h"

namespace Zy::Host {

class ReadOp : public Iop {
 public:
  explicit ReadOp(Image::Node* node) : Iop(node), full_size_(nullptr) {}

  const char* class_name() const override { return "Read"; }
  const char* help_text() const override;
  void knobs(Knob_Closure& f) override;
  void fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) override;

  // The file of `frame`: `file` with its frame number (#### or %04d)
  // replaced by the frame, rounded to the nearest whole number.
  std::string file_for_frame(double frame) const;

  // Checks that every file of frames first to last opens as an image and that
  // the colour space is known for it, reading headers only; throws
  // ImageFileError naming the node, file and reason.
  void check_frames(int first, int last) const;

  // The full-size rows y <= Y < t that the last request made this node read,
  // so that the next frame's rows can be read ahead; none (y == t) when the
  // node was not asked for pixels.
  struct Rows {
    int y = 0;
    int t = 0;
  };
  Rows rows_read() const { return rows_read_; }

  // An image read elsewhere (ahead of its frame) from `path` with
  // read_image_rows: a later validation and request for that file use it
  // instead of reading the file again when it holds the rows they need in
  // the colour space the knob names then.
  void offer(const std::string& path, ImageFile image);

  std::string file;
  std::string colorspace = kDefaultColourSpace;  // a knob value, see ColourSpaces.h
  // The folder relative file names start from: the script's (empty: the
  // working folder). Set by the host, not a knob.
  std::string folder;

 protected:
  // Reads the header of the context's frame's file, unless it is the one held.
  void _validate(bool for_real) override;
  // Reads the requested rows' pixels (and makes their proxy).
  void _request_region(int x, int y, int r, int t, const ChannelSet& channels, int count) override;
  const ImagePlane* memory_plane() const override;

 private:
  // Makes sure full_size_ holds the full-size rows y..t of header_path_.
  void load(int y, int t);
  // Makes plane_ the proxy of `area` (output pixels) from full_size_.
  void make_proxy(const Box& area);

  std::string header_path_;  // the file whose header info_ describes
  ImageHeader header_;
  Format format_;       // the frame in output pixels
  Format full_format_;  // the frame in full-size pixels

  std::string full_path_;   // the file whose pixels full_size_ holds
  std::string full_space_;  // the colorspace knob value they were read with
  PlaneSource full_size_;   // those pixels at full size, as far as read
  Rows rows_read_;
  ImagePlane proxy_;  // what rows and samples read under a proxy

  std::string offered_path_;
  ImageFile offered_;
};

}  // namespace Zy::Host
