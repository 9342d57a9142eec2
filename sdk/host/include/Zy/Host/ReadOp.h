// The "Read" node: an image file, a still or a numbered sequence, as float
// red, green, blue and alpha (alpha 1 where the file has none).
#pragma once

#include <string>

#include "Zy/Host/ApiNames.h"
#include "Zy/Host/PlaneSource.h"

namespace Zy::Host {

class ReadOp : public PlaneSource {
 public:
  explicit ReadOp(Image::Node* node) : PlaneSource(node) {}

  const char* class_name() const override { return "Read"; }
  const char* help_text() const override;
  void knobs(Knob_Closure& f) override;

  // The file of `frame`: `file` with its frame number (#### or %04d)
  // replaced by the frame, rounded to the nearest whole number.
  std::string file_for_frame(double frame) const;

  // Checks that every file of frames first to last opens as an image, reading
  // headers only; throws ImageFileError naming the node, file and reason.
  void check_frames(int first, int last) const;

  std::string file;
  // The folder relative file names start from: the script's (empty: the
  // working folder). Set by the host, not a knob.
  std::string folder;

 protected:
  // Reads the file of the context's frame, unless it is the one already held.
  void _validate(bool for_real) override;

 private:
  std::string loaded_;  // the file the plane holds
};

}  // namespace Zy::Host
