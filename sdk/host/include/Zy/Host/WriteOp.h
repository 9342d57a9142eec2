// SPDX-License-Identifier: Apache-2.0
// The "Write" node: passes its input through and writes it, frame by frame,
// to an image file whose name holds the frame number.
#pragma once

#include <string>

#include "Zy/Host/ApiNames.h"
#include "Zy/Host/ImageFile.h"
#include "Zy/Image/Iop.h"

namespace Zy::Host {

class WriteOp : public Iop {
 public:
  explicit WriteOp(Image::Node* node);

  const char* class_name() const override { return "Write"; }
  const char* help_text() const override;
  const char* input_label(int input, char* buffer) const override;
  void knobs(Knob_Closure& f) override;
  void fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) override;

  // The labels of the "datatype" knob, in SampleType order, of "channels",
  // and of "compression" (OpenImageIO's names; "default" the format's own).
  static const char* const kDataTypes[];
  static const char* const kChannels[];
  static const char* const kCompressions[];

  // The file of `frame`, as ReadOp::file_for_frame.
  std::string file_for_frame(double frame) const;
  SampleType sample_type() const {
    return datatype > 0 && datatype <= static_cast<int>(SampleType::Float)
               ? static_cast<SampleType>(datatype)
               : SampleType::Automatic;
  }
  // The data type, compression and colour space the knobs choose.
  WriteSettings settings() const;

  // Checks, before anything is rendered, that frames first to last can be
  // written: a file name, a frame number in it when there are several
  // frames, an image format for its extension that holds the data type and
  // takes the compression, a colour space the configuration has, and
  // folders that take the files (no frame replacing a folder or a device).
  // Throws ImageFileError naming the node and the fault.
  void check_frames(int first, int last) const;

  // Writes `plane` (rendered from this operator for `frame`) as that
  // frame's file: the whole frame of the format, atomically; `checkpoint`
  // may abandon the write (see write_image).
  void write(const ImagePlane& plane, double frame, const WriteCheckpoint& checkpoint = {}) const;

  // The channels to render and write: red, green and blue, with alpha when chosen.
  ChannelSet written_channels() const { return channels == 1 ? Mask_RGBA : Mask_RGB; }

  std::string file;
  // The folder relative file names start from: the script's (empty: the
  // working folder). Set by the host, not a knob.
  std::string folder;
  int datatype = 0;     // a SampleType
  int channels = 0;     // 0 "rgb", 1 "rgba"
  int compression = 0;  // an index of kCompressions
  std::string colorspace = kDefaultColourSpace;
};

}  // namespace Zy::Host
