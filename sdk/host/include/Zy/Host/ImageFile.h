// Image files through OpenImageIO: reading into float RGBA, writing a frame
// atomically, and the frame numbers of file-name patterns.
//
// Rows count upwards, as everywhere in the host: row 0 of a plane is the
// bottom scanline of the picture, the last row the top one.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Image/ImagePlane.h"

namespace Zy::Host {

class ImageFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An image as a file holds it: its frame (display window) and its pixels,
// red, green, blue and alpha, over its data window.
struct ImageFile {
  int width = 0;
  int height = 0;
  ImagePlane plane;
};

// Reads a whole image. Grey becomes red = green = blue; an image without an
// alpha channel is opaque (alpha 1). Alpha comes back associated
// (premultiplied), as OpenImageIO hands it over. Throws ImageFileError with
// the path and the library's reason.
ImageFile read_image(const std::string& path);

// Checks that the file opens as an image, reading its header only.
void check_image(const std::string& path);

// The sample type written to a file. Automatic: by the extension (8 bit for
// PNG, JPEG and others, 16 bit for TIFF, half floats for OpenEXR).
enum class SampleType { Automatic, UInt8, UInt16, Half, Float };

// Checks that `path` can be written with `type`: its extension names an image
// format that holds that type. Throws ImageFileError naming the file and what
// its format holds.
void check_writable(const std::string& path, SampleType type);

// Writes the frame 0 <= X < width, 0 <= Y < height of `plane` (zero outside
// its box) to `path`: its red, green and blue, and its alpha when the plane
// has one and the file's format holds it.
// The pixels go to a temporary file in the same folder (made when missing),
// which is renamed to `path` only once complete: no half-written file is
// ever left under `path`. Throws ImageFileError naming the file.
void write_image(const std::string& path, const ImagePlane& plane, int width, int height,
                 SampleType type);

// Whether `pattern` holds a frame number: a run of '#' (one digit each) or
// printf's %d with an optional zero-padded width such as %04d.
bool has_frame_number(const std::string& pattern);

// `pattern` with every frame number replaced by `frame`, zero-padded to the
// pattern's width: "a.####.png" at frame 7 is "a.0007.png".
std::string frame_file_name(const std::string& pattern, int frame);

// `name` as seen from `folder`: unchanged when it is absolute or `folder` is empty.
std::string file_in_folder(const std::string& folder, const std::string& name);

}  // namespace Zy::Host
