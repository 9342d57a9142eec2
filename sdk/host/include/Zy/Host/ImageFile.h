// SPDX-License-Identifier: Apache-2.0
// Image files through OpenImageIO: reading into scene-linear float RGBA,
// writing a frame atomically in the file's colour space, and the frame
// numbers of file-name patterns.
//
// Rows count upwards, as everywhere in the host: row 0 of a plane is the
// bottom scanline of the picture, the last row the top one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Host/AtomicFile.h"
#include "Zy/Host/ColourSpaces.h"
#include "Zy/Image/Error.h"
#include "Zy/Image/ImagePlane.h"

namespace Zy::Host {

class ImageFileError : public Error {
 public:
  using Error::Error;
};

// An image as a file holds it: its frame (display window) and its pixels,
// red, green, blue and alpha, over its data window.
struct ImageFile {
  int width = 0;
  int height = 0;
  Box data;  // the file's whole data window; `plane` may hold part of it
  ImagePlane plane;
  std::string colour_space;  // the colorspace knob value it was read with
};

// What an image file's header says: its frame, its data window (in rows
// counting upwards) and its channel count.
struct ImageHeader {
  int width = 0;
  int height = 0;
  Box data;
  int channels = 0;
  bool float_samples = false;  // half or float (or wider), not integers
};

// The most pixels an image read may claim, in its data window or its frame
// (32768 x 32768). An image is also refused when reading it would need more
// than the memory available (about 4 + channels floats per pixel).
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 30;

// Reads a whole image. Grey becomes red = green = blue; an image without an
// alpha channel is opaque (alpha 1). Alpha comes back associated
// (premultiplied), as OpenImageIO hands it over. Red, green and blue are
// converted from the file's colour space to scene linear: `colour_space` is
// a colorspace knob's value (see ColourSpaces.h; "default" by the file's
// samples, "raw" converts nothing). Only regular files are read, and only
// when their header claims a size within the limits above; a file that ends
// before its pixels do, or whose pixels the library reports damaged, is
// refused. Throws ImageFileError with the path and the reason.
ImageFile read_image(const std::string& path,
                     const std::string& colour_space = kDefaultColourSpace);
// The same for the rows y <= Y < t of the image only: the plane covers the
// data window's part of them. Scanline files are read over those rows only.
ImageFile read_image_rows(const std::string& path, int y, int t,
                          const std::string& colour_space = kDefaultColourSpace);

// Opens the file as read_image does, reading its header only.
ImageHeader read_image_header(const std::string& path);
void check_image(const std::string& path);

// The sample type written to a file. Automatic: by the extension (8 bit for
// PNG, JPEG and others, 16 bit for TIFF, half floats for OpenEXR).
enum class SampleType { Automatic, UInt8, UInt16, Half, Float };

// How a frame is written.
struct WriteSettings {
  SampleType type = SampleType::Automatic;
  // OpenImageIO's name of the compression, for the formats that have a
  // choice (OpenEXR: none, rle, zip, zips, piz, dwaa, dwab; TIFF: none, lzw,
  // zip); empty for the format's own default (zip for both).
  std::string compression;
  // A colorspace knob's value: the written values are converted from scene
  // linear to it; "default" by the samples written (sRGB for 8 and 16 bit
  // integers, linear for half and float), "raw" converts nothing.
  std::string colour_space = kDefaultColourSpace;

  WriteSettings() = default;
  // Implicit, so that a sample type alone is the settings of today's writes.
  WriteSettings(SampleType sample_type) : type(sample_type) {}  // NOLINT(runtime/explicit)
};

// Checks that `path` can be written with `settings`: its extension names an
// image format that holds the sample type and takes the compression, and the
// colour space is known. Throws ImageFileError naming the file and what its
// format holds, or what the configuration has.
void check_writable(const std::string& path, const WriteSettings& settings);

// Writes the frame 0 <= X < width, 0 <= Y < height of `plane` (zero outside
// its box) to `path`: its red, green and blue, and its alpha when the plane
// has one and the file's format holds it.
// The file is encoded in memory and written by write_file_atomically (its
// folder made when missing): no half-written file is ever left, and
// `checkpoint` may abandon the write. Throws ImageFileError naming the file
// and the reason.
void write_image(const std::string& path, const ImagePlane& plane, int width, int height,
                 const WriteSettings& settings, const WriteCheckpoint& checkpoint = {});
// The bytes of the file that write_image writes; writes nothing. The plane's
// rows go to the encoder a band at a time, converted on the way, so no copy
// of the whole image is made; `checkpoint` is called between the bands.
std::vector<unsigned char> encode_image(const std::string& path, const ImagePlane& plane, int width,
                                        int height, const WriteSettings& settings,
                                        const WriteCheckpoint& checkpoint = {});

// Whether `pattern` holds a frame number: a run of '#' (one digit each) or
// printf's %d with an optional zero-padded width such as %04d.
bool has_frame_number(const std::string& pattern);

// `pattern` with every frame number replaced by `frame`, zero-padded to the
// pattern's width (any width; the sign comes first): "a.####.png" at frame 7
// is "a.0007.png".
std::string frame_file_name(const std::string& pattern, int frame);

// `name` as seen from `folder`: unchanged when it is absolute or `folder` is empty.
std::string file_in_folder(const std::string& folder, const std::string& name);

}  // namespace Zy::Host
