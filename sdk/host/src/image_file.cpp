// SPDX-License-Identifier: Apache-2.0
// Image files through OpenImageIO, and frame numbers in file names.
#include "Zy/Host/ImageFile.h"

#include <sys/stat.h>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "Zy/Host/AtomicFile.h"
#include "Zy/Host/MemoryRoom.h"
#include "file_pixels.h"

namespace Zy::Host {

namespace fs = std::filesystem;

namespace {

// The library's reason as the end of a sentence, its full stop included:
// its first line, as libraries add lines that repeat it in other words.
std::string reason(std::string text) {
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  if (text.empty()) return "the library gave no reason.";
  const char last = text.back();
  return last == '.' || last == '?' || last == '!' ? text : text + ".";
}

std::string lower_extension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// What a read of the whole image needs: the float RGBA plane and the file's
// own float copy of the pixels.
uint64_t bytes_to_read(uint64_t pixels, int channels) {
  return pixels * (4 + static_cast<uint64_t>(channels)) * sizeof(float);
}

// Under ThreadSanitizer the image libraries code files on the calling
// thread: their thread pools (OpenImageIO's and OpenEXR's) are not built with
// the sanitizer, so every value their workers decoded would look like a race
// when read, and the sanitizer would spend minutes on one large image
// checking each. Elsewhere the pools code a file's blocks on every core.
void choose_library_threads() {
#if defined(__SANITIZE_THREAD__)
  static const bool chosen = OIIO::attribute("threads", 1) && OIIO::attribute("exr_threads", -1);
  static_cast<void>(chosen);
#endif
}

// Images are opened only when they are regular files whose header claims a
// size that fits the limits: a header is not trusted, and a device or a pipe
// could be read without end.
std::unique_ptr<OIIO::ImageInput> open_input(const std::string& path) {
  choose_library_threads();
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) throw ImageFileError("Cannot read the image " + path + ": no such file.");
    throw ImageFileError("Cannot read the image " + path + ": " + std::strerror(errno) + ".");
  }
  if (S_ISDIR(status.st_mode))
    throw ImageFileError("Cannot read the image " + path + ": it is a folder, not a file.");
  if (!S_ISREG(status.st_mode))
    throw ImageFileError("Cannot read the image " + path + ": it is not a regular file.");
  auto in = OIIO::ImageInput::open(path);
  if (!in) throw ImageFileError("Cannot read the image " + path + ": " + reason(OIIO::geterror()));
  const OIIO::ImageSpec& spec = in->spec();
  const auto w = static_cast<uint64_t>(std::max(spec.width, 0));
  const auto h = static_cast<uint64_t>(std::max(spec.height, 0));
  const auto fw = static_cast<uint64_t>(std::max(spec.full_width, 0));
  const auto fh = static_cast<uint64_t>(std::max(spec.full_height, 0));
  const std::string size = std::to_string(spec.width) + " x " + std::to_string(spec.height);
  if (w * h > kMaxImagePixels || fw * fh > kMaxImagePixels)
    throw ImageFileError("Cannot read the image " + path + ": it claims " + size +
                         " pixels, more than the " + std::to_string(kMaxImagePixels) +
                         " pixels an image may have.");
  const uint64_t needed = bytes_to_read(w * h, spec.nchannels);
  const uint64_t available = available_memory();
  if (available > 0 && needed > available)
    throw ImageFileError("Cannot read the image " + path + ": it claims " + size +
                         " pixels, which need " + std::to_string(needed >> 20) +
                         " MB, more than the " + std::to_string(available >> 20) +
                         " MB of memory available.");
  return in;
}

// Whether the file's samples are floating point (whose values are taken for
// scene linear by default) rather than integers (taken for sRGB).
bool float_samples(const OIIO::ImageSpec& spec) {
  for (const OIIO::TypeDesc& type : spec.channelformats)
    if (type.is_floating_point()) return true;
  return spec.format.is_floating_point();
}

ImageHeader header_of(const OIIO::ImageSpec& spec) {
  ImageHeader header;
  header.width = spec.full_width > 0 ? spec.full_width : spec.width;
  header.height = spec.full_height > 0 ? spec.full_height : spec.height;
  // The file counts rows downwards from the top of its display window.
  const int top = spec.full_y + header.height;
  header.data = Box(spec.x - spec.full_x, top - (spec.y + spec.height),
                    spec.x - spec.full_x + spec.width, top - spec.y);
  header.channels = spec.nchannels;
  header.float_samples = float_samples(spec);
  return header;
}

OIIO::TypeDesc type_desc(SampleType type) {
  switch (type) {
    case SampleType::UInt8:
      return OIIO::TypeDesc::UINT8;
    case SampleType::UInt16:
      return OIIO::TypeDesc::UINT16;
    case SampleType::Half:
      return OIIO::TypeDesc::HALF;
    case SampleType::Float:
      return OIIO::TypeDesc::FLOAT;
    case SampleType::Automatic:
      break;
  }
  return OIIO::TypeDesc::UNKNOWN;
}

// The rows of a file to read: scanlines first <= s < end, or for a tiled
// file all of them; `count` rows land in the buffer as `rows` says.
struct FileRegion {
  int first = 0, end = 0;
  bool tiled = false;
  size_t count = 0;
  FileRows rows;
};

template <typename Sample>
OIIO::TypeDesc type_of() {
  return OIIO::TypeDesc(OIIO::BaseTypeFromC<Sample>::value);
}

// The region's samples as `Sample`s, bottom row first. Readers of some
// formats fill what a short or damaged file lacks and only note the fault:
// a noted fault fails the read as a refused one does.
template <typename Sample>
std::vector<Sample> read_samples(OIIO::ImageInput& in, const FileRegion& region,
                                 const std::string& path) {
  const int nch = region.rows.channels;
  const size_t row_values = static_cast<size_t>(region.rows.width) * static_cast<size_t>(nch);
  std::vector<Sample> samples(row_values * region.count);
  Sample* bottom = samples.data() + (region.count - 1) * row_values;
  const auto stride = -static_cast<OIIO::stride_t>(row_values * sizeof(Sample));
  const OIIO::TypeDesc type = type_of<Sample>();
  const bool read = region.tiled
                        ? in.read_image(0, 0, 0, nch, type, bottom, OIIO::AutoStride, stride)
                        : in.read_scanlines(0, 0, region.first, region.end, 0, 0, nch, type, bottom,
                                            OIIO::AutoStride, stride);
  if (!read || in.has_error())
    throw ImageFileError("Cannot read the image " + path + ": " + reason(in.geterror()));
  return samples;
}

// Every code of `Code`, as OpenImageIO makes floats of them, converted.
template <typename Code>
CodeTable code_table(const ColourConversion& conversion) {
  std::vector<Code> codes(size_t{1} << (8 * sizeof(Code)));
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<Code>(i);
  std::vector<float> keys(codes.size());
  OIIO::convert_pixel_values(type_of<Code>(), codes.data(), OIIO::TypeDesc::FLOAT, keys.data(),
                             static_cast<int>(codes.size()));
  return CodeTable(std::move(keys), conversion);
}

SampleType automatic_type(const std::string& ext) {
  if (ext == ".exr") return SampleType::Half;
  if (ext == ".tif" || ext == ".tiff") return SampleType::UInt16;
  return SampleType::UInt8;
}

SampleType written_type(const std::string& path, SampleType type) {
  return type == SampleType::Automatic ? automatic_type(lower_extension(path)) : type;
}

bool is_float(SampleType type) {
  return type == SampleType::Half || type == SampleType::Float;
}

// Room beyond the raw pixels that an encoded file may take (headers, tables,
// blocks that did not compress).
constexpr size_t kEncodingSlackBytes = size_t{1} << 20;

// The compressions a format offers, as OpenImageIO names them.
struct Compressions {
  const char* format;
  std::vector<std::string> extensions;
  std::vector<std::string> names;
};

const std::vector<Compressions>& compressions() {
  static const std::vector<Compressions> table = {
      {"OpenEXR", {".exr", ".sxr", ".mxr"}, {"none", "rle", "zip", "zips", "piz", "dwaa", "dwab"}},
      {"TIFF", {".tif", ".tiff"}, {"none", "lzw", "zip"}},
  };
  return table;
}

void check_compression(const std::string& path, const std::string& ext,
                       const std::string& compression) {
  if (compression.empty()) return;
  for (const Compressions& format : compressions()) {
    if (std::find(format.extensions.begin(), format.extensions.end(), ext) ==
        format.extensions.end())
      continue;
    if (std::find(format.names.begin(), format.names.end(), compression) != format.names.end())
      return;
    std::string names;
    for (size_t i = 0; i < format.names.size(); ++i)
      names += (i == 0 ? "" : i + 1 == format.names.size() ? " or " : ", ") + format.names[i];
    throw ImageFileError("Cannot write " + path + " with compression " + compression + ": " +
                         format.format + " files take " + names + ".");
  }
  throw ImageFileError("Cannot write " + path + " with compression " + compression +
                       ": only OpenEXR and TIFF files take a compression.");
}

}  // namespace

ImageHeader read_image_header(const std::string& path) {
  auto in = open_input(path);
  ImageHeader header = header_of(in->spec());
  in->close();
  return header;
}

void check_image(const std::string& path) {
  read_image_header(path);
}

ImageFile read_image(const std::string& path, const std::string& colour_space) {
  return read_image_rows(path, INT_MIN, INT_MAX, colour_space);
}

ImageFile read_image_rows(const std::string& path, int y, int t, const std::string& colour_space) {
  auto in = open_input(path);
  const OIIO::ImageSpec& spec = in->spec();
  const int nch = spec.nchannels;
  if (spec.width <= 0 || spec.height <= 0 || nch <= 0)
    throw ImageFileError("Cannot read the image " + path + ": it holds no pixels.");
  ColourConversion conversion;
  try {
    conversion =
        ColourConversion::to_linear(resolve_colour_space(colour_space, float_samples(spec)));
  } catch (const ColourSpaceError& e) {
    throw ImageFileError("Cannot read the image " + path + ": " + e.what());
  }
  const ImageHeader header = header_of(spec);
  ImageFile image;
  image.width = header.width;
  image.height = header.height;
  image.data = header.data;
  image.colour_space = colour_space;
  Box data = header.data;
  data.intersect(Box(data.x(), y, data.r(), t));
  image.plane = ImagePlane(data, Mask_RGBA);
  if (data.empty()) return image;

  // Host rows count upwards: host row Y is the file's scanline top - 1 - Y.
  const int top = spec.full_y + header.height;
  FileRegion region;
  region.first = top - data.t(), region.end = top - data.y();
  // Tiled files are read whole; scanline files only over the rows asked for.
  region.tiled = spec.tile_width > 0;
  const int buffer_first = region.tiled ? spec.y : region.first;
  region.count = static_cast<size_t>(region.tiled ? spec.height : region.end - region.first);
  region.rows.width = spec.width;
  region.rows.channels = nch;
  region.rows.alpha = spec.alpha_channel;
  region.rows.bottom = top - buffer_first - static_cast<int>(region.count);

  // Integer samples of up to 16 bits are read as they are and converted
  // through a table of their codes; everything else is read as floats.
  const OIIO::TypeDesc stored =
      spec.channelformats.empty() ? spec.format : OIIO::TypeDesc(OIIO::TypeDesc::UNKNOWN);
  if (conversion.per_channel() && stored == OIIO::TypeDesc::UINT8)
    copy_rows(read_samples<uint8_t>(*in, region, path).data(), region.rows,
              code_table<uint8_t>(conversion), image.plane);
  else if (conversion.per_channel() && stored == OIIO::TypeDesc::UINT16)
    copy_rows(read_samples<uint16_t>(*in, region, path).data(), region.rows,
              code_table<uint16_t>(conversion), image.plane);
  else
    copy_rows(read_samples<float>(*in, region, path).data(), region.rows, conversion, image.plane);
  return image;
}

void check_writable(const std::string& path, const WriteSettings& settings) {
  const auto out = OIIO::ImageOutput::create(path);
  if (!out) throw ImageFileError("Cannot write " + path + ": " + reason(OIIO::geterror()));
  // Files are encoded in memory before they are written (see encode_image).
  if (!out->supports("ioproxy"))
    throw ImageFileError("Cannot write " + path + ": OpenImageIO's " + out->format_name() +
                         " writer cannot encode in memory, which a file that appears whole or "
                         "not at all needs; choose another format.");
  const std::string ext = lower_extension(path);
  const SampleType type = settings.type;
  if (type != SampleType::Automatic) {
    const bool eight_bit_only = ext == ".jpg" || ext == ".jpeg";
    const bool integer_only = ext == ".png";
    const bool float_only = ext == ".exr";
    const char* holds = nullptr;
    if (eight_bit_only && type != SampleType::UInt8) holds = "JPEG files hold 8 bit samples only";
    if (integer_only && (type == SampleType::Half || type == SampleType::Float))
      holds = "PNG files hold 8 or 16 bit samples only";
    if (float_only && (type == SampleType::UInt8 || type == SampleType::UInt16))
      holds = "OpenEXR files hold half or float samples here";
    if (holds)
      throw ImageFileError("Cannot write " + path + " with that data type: " + holds + ".");
  }
  check_compression(path, ext, settings.compression);
  try {
    resolve_colour_space(settings.colour_space, is_float(written_type(path, type)));
  } catch (const ColourSpaceError& e) {
    throw ImageFileError("Cannot write " + path + ": " + e.what());
  }
}

std::vector<unsigned char> encode_image(const std::string& path, const ImagePlane& plane, int width,
                                        int height, const WriteSettings& settings,
                                        const WriteCheckpoint& checkpoint) {
  check_writable(path, settings);
  choose_library_threads();
  auto out = OIIO::ImageOutput::create(path);
  const SampleType type = written_type(path, settings.type);
  const ColourConversion conversion =
      ColourConversion::from_linear(resolve_colour_space(settings.colour_space, is_float(type)));
  const int nch = plane.index(Chan_Alpha) >= 0 && out->supports("alpha") ? 4 : 3;

  OIIO::ImageSpec spec(width, height, nch, type_desc(type));
  if (nch == 4) spec.alpha_channel = 3;
  if (!settings.compression.empty()) spec.attribute("compression", settings.compression);

  // Encoded in memory, so that no library writes to the disk: a library that
  // fails, or even ends the process, cannot leave a partial file. Room for
  // the uncompressed image is kept from the start, so the encoded bytes are
  // not copied again and again as they grow.
  std::vector<unsigned char> bytes;
  bytes.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) *
                    static_cast<size_t>(nch) * spec.format.size() +
                kEncodingSlackBytes);
  OIIO::Filesystem::IOVecOutput memory(bytes);
  auto fail = [&] {
    throw ImageFileError("Cannot write " + path + ": " + reason(out->geterror()));
  };
  if (!out->set_ioproxy(&memory) || !out->open(path, spec)) fail();
  FrameBand band(plane, width, height, nch);
  for (int first = 0; first < height; first += band.rows()) {
    if (checkpoint) checkpoint();
    const int end = std::min(height, first + band.rows());
    band.fill(first, end, conversion);
    if (!out->write_scanlines(first, end, 0, OIIO::TypeDesc::FLOAT, band.data())) fail();
  }
  if (!out->close()) fail();
  return bytes;
}

void write_image(const std::string& path, const ImagePlane& plane, int width, int height,
                 const WriteSettings& settings, const WriteCheckpoint& checkpoint) {
  const std::vector<unsigned char> bytes =
      encode_image(path, plane, width, height, settings, checkpoint);
  try {
    write_file_atomically(path, bytes, checkpoint);
  } catch (const FileWriteError& e) {
    throw ImageFileError(e.what());
  }
}

bool has_frame_number(const std::string& pattern) {
  return frame_file_name(pattern, 0) != pattern;
}

std::string frame_file_name(const std::string& pattern, int frame) {
  // Zero-padded like printf's %0*d (the sign first), to any width.
  const std::string magnitude = std::to_string(std::llabs(static_cast<long long>(frame)));
  const std::string sign = frame < 0 ? "-" : "";
  auto number = [&](size_t width) {
    const size_t digits = sign.size() + magnitude.size();
    return sign + std::string(width > digits ? width - digits : 0, '0') + magnitude;
  };
  std::string result;
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] == '#') {
      size_t end = i;
      while (end < pattern.size() && pattern[end] == '#') ++end;
      result += number(end - i);
      i = end;
      continue;
    }
    if (pattern[i] == '%') {
      size_t j = i + 1;
      size_t width = 0;
      // A width beyond any file name's length is kept at that bound.
      while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])))
        width = std::min<size_t>(width * 10 + static_cast<size_t>(pattern[j++] - '0'), 4096);
      if (j < pattern.size() && pattern[j] == 'd') {
        result += number(width);
        i = j + 1;
        continue;
      }
    }
    result += pattern[i++];
  }
  return result;
}

std::string file_in_folder(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.empty() || fs::path(name).is_absolute()) return name;
  return (fs::path(folder) / name).string();
}

}  // namespace Zy::Host
