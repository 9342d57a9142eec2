// The "Read" node: image files through OpenImageIO.
#include "Zy/Host/ReadOp.h"

#include <cmath>

#include "Zy/Host/ImageFile.h"
#include "Zy/Host/Node.h"
#include "Zy/Image/Knob_Closure.h"
#include "Zy/Image/Version.h"

namespace Zy::Host {

namespace {
Op* make_read(Image::Node* node) {
  return new ReadOp(node);
}
const Op::Description read_record("Read", make_read, __DATE__ " for " ZY_IMAGE_VERSION_STRING);

std::string node_name(const Op& op) {
  return op.node() ? op.node()->name() : "Read";
}
}  // namespace

const char* ReadOp::help_text() const {
  return "Reads an image file: a still, or a numbered sequence whose file name holds the frame "
         "number as #### or %04d. Grey images become red = green = blue; images without alpha "
         "are opaque.";
}

void ReadOp::knobs(Knob_Closure& f) {
  f.knob(File_Knob, StringPtr, &file, "file", "file", nullptr);
  Tooltip(f, "The image file; #### or %04d stand for the frame number, padded to that width.");
}

std::string ReadOp::file_for_frame(double frame) const {
  return file_in_folder(folder, frame_file_name(file, static_cast<int>(std::lround(frame))));
}

void ReadOp::check_frames(int first, int last) const {
  if (file.empty()) throw ImageFileError("Node " + node_name(*this) + " has no file to read.");
  std::string checked;
  for (int frame = first; frame <= last; ++frame) {
    const std::string path = file_for_frame(frame);
    if (path == checked) continue;
    try {
      check_image(path);
    } catch (const ImageFileError& e) {
      throw ImageFileError("Node " + node_name(*this) + ": " + e.what());
    }
    checked = path;
  }
}

void ReadOp::_validate(bool for_real) {
  const std::string path = file_for_frame(outputContext().frame());
  if (path != loaded_) {
    try {
      ImageFile image = read_image(path);
      set_image(std::move(image.plane), Format(image.width, image.height));
    } catch (const ImageFileError& e) {
      throw ImageFileError("Node " + node_name(*this) + ": " + e.what());
    }
    loaded_ = path;
  }
  PlaneSource::_validate(for_real);
}

}  // namespace Zy::Host
