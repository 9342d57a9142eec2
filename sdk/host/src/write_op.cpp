// SPDX-License-Identifier: Apache-2.0
// The "Write" node: frames to image files through OpenImageIO.
#include "Zy/Host/WriteOp.h"

#include <cmath>
#include <filesystem>
#include <iterator>

#include "Zy/Host/Node.h"
#include "Zy/Image/Frame.h"
#include "Zy/Image/Knob_Closure.h"
#include "Zy/Image/Version.h"

namespace Zy::Host {

namespace {
// Registers the Write node and saves its input as one image file per frame. The knobs fill the
// members from which settings() and file_for_frame() work out how and where to write.
// check_frames() tests a whole range of destinations up front, and write() then saves one frame
// through the same two helpers, so both use the same paths and settings. Failures are reworded to
// name the node.
Op* make_write(Image::Node* node) {
  return new WriteOp(node);
}
// A static object, so its constructor runs as the library loads and registers make_write under the
// name "Write".
const Op::Description write_record("Write", make_write, __DATE__ " for " ZY_IMAGE_VERSION_STRING);

// An operator may have no node; messages then use the class name.
std::string node_name(const Op& op) {
  return op.node() ? op.node()->name() : "Write";
}
}  // namespace

// The knobs store an index into these lists, so the order of the entries gives the stored numbers
// their meaning. The closing null ends each list.
const char* const WriteOp::kDataTypes[] = {"auto", "uint8", "uint16", "half", "float", nullptr};
const char* const WriteOp::kChannels[] = {"rgb", "rgba", nullptr};
const char* const WriteOp::kCompressions[] = {"default", "none", "rle",  "zip", "zips",
                                              "piz",     "dwaa", "dwab", "lzw", nullptr};

WriteOp::WriteOp(Image::Node* node) : Iop(node) {
  inputs(1);
}

const char* WriteOp::help_text() const {
  return "Writes its input to image files, one per frame; #### or %04d in the file name stand for "
         "the frame number. The data type follows the extension (8 bit for PNG and JPEG, 16 bit "
         "for TIFF, half floats for OpenEXR) unless the datatype knob names one. Values are "
         "converted from scene linear to the colorspace knob's colour space.";
}

const char* WriteOp::input_label(int, char*) const {
  return "image";
}

void WriteOp::knobs(Knob_Closure& f) {
  f.knob(File_Knob, StringPtr, &file, "file", "file", nullptr);
  Tooltip(f,
          "The file of each frame; #### or %04d stand for the frame number, padded to that width.");
  f.knob(Enumeration_Knob, IntPtr, &datatype, "datatype", "data type", kDataTypes);
  Tooltip(f, "The samples written: auto follows the file's extension.");
  f.knob(Enumeration_Knob, IntPtr, &channels, "channels", "channels", kChannels);
  Tooltip(f, "Whether alpha is written too (where the file's format holds it).");
  f.knob(Enumeration_Knob, IntPtr, &compression, "compression", "compression", kCompressions);
  Tooltip(f,
          "How the file is compressed: OpenEXR none, rle, zip, zips, piz, dwaa or dwab; TIFF "
          "none, lzw or zip; default is the format's own (zip).");
  f.knob(String_Knob, StringPtr, &colorspace, "colorspace", "colour space", nullptr);
  Tooltip(f,
          "The file's colour space: raw (no conversion), sRGB, linear, Rec.709, Gamma 2.2 or one "
          "of $OCIO's; default is sRGB for 8 and 16 bit samples and linear for half and float.");
}

// Passes the input's pixels through unchanged; with no input the row is left as it came.
void WriteOp::fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) {
  if (Iop* in = input(0)) in->get(y, x, r, channels, row);
}

WriteSettings WriteOp::settings() const {
  WriteSettings chosen(sample_type());
  // The size counts the closing null, hence the - 1: of 10 entries, 1 to 8 name a compression.
  // Index 0, "default", and anything out of range leave the choice WriteSettings was built with.
  if (compression > 0 && compression < static_cast<int>(std::size(kCompressions)) - 1)
    chosen.compression = kCompressions[compression];
  chosen.colour_space = colorspace;
  return chosen;
}

// Halves round up, so frame 10.5 writes the file of frame 11. Only the file text goes through
// frame_file_name, before the folder is joined on.
std::string WriteOp::file_for_frame(double frame) const {
  return file_in_folder(folder, frame_file_name(file, rounded_frame(frame)));
}

void WriteOp::check_frames(int first, int last) const {
  const std::string name = node_name(*this);
  if (file.empty()) throw ImageFileError("Node " + name + " has no file to write.");
  // A single frame may go to a name without a number; a longer range would overwrite the same file
  // again and again.
  if (last > first && !has_frame_number(file))
    throw ImageFileError("Node " + name + " would write frames " + std::to_string(first) + " to " +
                         std::to_string(last) + " all to " + file +
                         ": put the frame number in its file name as #### or %04d.");
  if (!input(0)) throw ImageFileError("Node " + name + " has no input to write.");
  try {
    check_writable(file_for_frame(first), settings());
    // Every folder the frames go to takes files, and no frame would replace
    // a folder, a device or a pipe, before anything is rendered.
    std::string folder = "\n";  // no folder has that name
    // For frames 1 to 3 in one folder, frame 1 gets the folder check and 2 and 3 only the file
    // check. A bare file name has an empty parent, so starting from an empty string would skip the
    // folder check. The local folder hides the member, which file_for_frame() still uses.
    for (int frame = first; frame <= last; ++frame) {
      const std::string path = file_for_frame(frame);
      const std::string parent = std::filesystem::path(path).parent_path().string();
      if (parent == folder) {
        check_output_file(path);
        continue;
      }
      check_output_folder(path);
      folder = parent;
    }
  } catch (const std::runtime_error& e) {
    // The checks above the try name the node themselves, so no message gets the prefix twice.
    throw ImageFileError("Node " + name + ": " + e.what());
  }
}

// Passes on the size of the full format along with the plane. Only ImageFileError gains the node's
// name; exceptions of other types pass through as they are.
void WriteOp::write(const ImagePlane& plane, double frame,
                    const WriteCheckpoint& checkpoint) const {
  const Format& frame_format = format();
  try {
    write_image(file_for_frame(frame), plane, frame_format.width(), frame_format.height(),
                settings(), checkpoint);
  } catch (const ImageFileError& e) {
    throw ImageFileError("Node " + node_name(*this) + ": " + e.what());
  }
}

}  // namespace Zy::Host
