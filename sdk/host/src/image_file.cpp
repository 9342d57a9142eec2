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
#include <fstream>

#include "Zy/Host/AtomicFile.h"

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

// Memory the system could still give, from /proc/meminfo; 0 when unknown.
uint64_t available_memory() {
  std::ifstream info("/proc/meminfo");
  std::string key;
  uint64_t kilobytes = 0;
  std::string unit;
  while (info >> key >> kilobytes >> unit)
    if (key == "MemAvailable:") return kilobytes * 1024;
  return 0;
}

// What a read of the whole image needs: the float RGBA plane and the file's
// own float copy of the pixels.
uint64_t bytes_to_read(uint64_t pixels, int channels) {
  return pixels * (4 + static_cast<uint64_t>(channels)) * sizeof(float);
}

// Images are opened only when they are regular files whose header claims a
// size that fits the limits: a header is not trusted, and a device or a pipe
// could be read without end.
std::unique_ptr<OIIO::ImageInput> open_input(const std::string& path) {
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

ImageHeader header_of(const OIIO::ImageSpec& spec) {
  ImageHeader header;
  header.width = spec.full_width > 0 ? spec.full_width : spec.width;
  header.height = spec.full_height > 0 ? spec.full_height : spec.height;
  // The file counts rows downwards from the top of its display window.
  const int top = spec.full_y + header.height;
  header.data = Box(spec.x - spec.full_x, top - (spec.y + spec.height),
                    spec.x - spec.full_x + spec.width, top - spec.y);
  header.channels = spec.nchannels;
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

SampleType automatic_type(const std::string& ext) {
  if (ext == ".exr") return SampleType::Half;
  if (ext == ".tif" || ext == ".tiff") return SampleType::UInt16;
  return SampleType::UInt8;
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

ImageFile read_image(const std::string& path) {
  return read_image_rows(path, INT_MIN, INT_MAX);
}

ImageFile read_image_rows(const std::string& path, int y, int t) {
  auto in = open_input(path);
  const OIIO::ImageSpec& spec = in->spec();
  const int nch = spec.nchannels;
  if (spec.width <= 0 || spec.height <= 0 || nch <= 0)
    throw ImageFileError("Cannot read the image " + path + ": it holds no pixels.");
  const ImageHeader header = header_of(spec);
  ImageFile image;
  image.width = header.width;
  image.height = header.height;
  image.data = header.data;
  Box data = header.data;
  data.intersect(Box(data.x(), y, data.r(), t));
  image.plane = ImagePlane(data, Mask_RGBA);
  if (data.empty()) return image;

  // Host rows count upwards: host row Y is the file's scanline top - 1 - Y.
  const int top = spec.full_y + header.height;
  const int first = top - data.t(), end = top - data.y();
  // Tiled files are read whole; scanline files only over the rows asked for.
  const bool tiled = spec.tile_width > 0;
  const int buffer_first = tiled ? spec.y : first;
  const size_t rows = static_cast<size_t>(tiled ? spec.height : end - first);
  const size_t w = static_cast<size_t>(spec.width);
  const size_t row_values = w * static_cast<size_t>(nch);
  std::vector<float> file(row_values * rows);
  // Filled from the last row backwards, so the buffer's first row is the bottom one.
  const auto row_bytes = static_cast<OIIO::stride_t>(row_values * sizeof(float));
  float* bottom = file.data() + (rows - 1) * row_values;
  const bool read = tiled ? in->read_image(0, 0, 0, nch, OIIO::TypeDesc::FLOAT, bottom,
                                           OIIO::AutoStride, -row_bytes)
                          : in->read_scanlines(0, 0, first, end, 0, 0, nch, OIIO::TypeDesc::FLOAT,
                                               bottom, OIIO::AutoStride, -row_bytes);
  if (!read) throw ImageFileError("Cannot read the image " + path + ": " + reason(in->geterror()));

  const int alpha = spec.alpha_channel;
  const int green = nch >= 3 ? 1 : 0, blue = nch >= 3 ? 2 : 0;
  for (int Y = data.y(); Y < data.t(); ++Y) {
    const size_t k = rows - 1 - static_cast<size_t>(top - 1 - Y - buffer_first);
    const float* from = file.data() + k * row_values;
    float* to = image.plane.writable_pixel(data.x(), Y);
    for (size_t i = 0; i < w; ++i, from += nch, to += 4) {
      to[0] = from[0], to[1] = from[green], to[2] = from[blue];
      to[3] = alpha >= 0 && alpha < nch ? from[alpha] : 1.0f;
    }
  }
  return image;
}

void check_writable(const std::string& path, SampleType type) {
  if (!OIIO::ImageOutput::create(path))
    throw ImageFileError("Cannot write " + path + ": " + reason(OIIO::geterror()));
  if (type == SampleType::Automatic) return;
  const std::string ext = lower_extension(path);
  const bool eight_bit_only = ext == ".jpg" || ext == ".jpeg";
  const bool integer_only = ext == ".png";
  const bool float_only = ext == ".exr";
  const char* holds = nullptr;
  if (eight_bit_only && type != SampleType::UInt8) holds = "JPEG files hold 8 bit samples only";
  if (integer_only && (type == SampleType::Half || type == SampleType::Float))
    holds = "PNG files hold 8 or 16 bit samples only";
  if (float_only && (type == SampleType::UInt8 || type == SampleType::UInt16))
    holds = "OpenEXR files hold half or float samples here";
  if (holds) throw ImageFileError("Cannot write " + path + " with that data type: " + holds + ".");
}

std::vector<unsigned char> encode_image(const std::string& path, const ImagePlane& plane, int width,
                                        int height, SampleType type) {
  check_writable(path, type);
  auto out = OIIO::ImageOutput::create(path);
  if (type == SampleType::Automatic) type = automatic_type(lower_extension(path));
  const int nch = plane.index(Chan_Alpha) >= 0 && out->supports("alpha") ? 4 : 3;

  OIIO::ImageSpec spec(width, height, nch, type_desc(type));
  if (nch == 4) spec.alpha_channel = 3;
  const size_t w = static_cast<size_t>(width);
  std::vector<float> frame(w * static_cast<size_t>(height) * static_cast<size_t>(nch));
  Box inside = plane.box();
  inside.intersect(Box(0, 0, width, height));
  const Channel order[4] = {Chan_Red, Chan_Green, Chan_Blue, Chan_Alpha};
  for (int c = 0; c < nch; ++c) {
    const int from_index = plane.index(order[c]);
    if (from_index < 0) continue;
    const int stride = plane.channel_count();
    for (int Y = inside.y(); Y < inside.t(); ++Y) {
      // Files count rows downwards: the top row goes first.
      const float* from = plane.pixel(inside.x(), Y) + from_index;
      float* to = frame.data() +
                  (static_cast<size_t>(height - 1 - Y) * w + static_cast<size_t>(inside.x())) *
                      static_cast<size_t>(nch) +
                  static_cast<size_t>(c);
      for (int X = inside.x(); X < inside.r(); ++X, from += stride, to += nch) *to = *from;
    }
  }

  // Encoded in memory, so that no library writes to the disk: a library that
  // fails, or even ends the process, cannot leave a partial file.
  std::vector<unsigned char> bytes;
  OIIO::Filesystem::IOVecOutput memory(bytes);
  if (!out->set_ioproxy(&memory) || !out->open(path, spec) ||
      !out->write_image(OIIO::TypeDesc::FLOAT, frame.data()) || !out->close())
    throw ImageFileError("Cannot write " + path + ": " + reason(out->geterror()));
  return bytes;
}

void write_image(const std::string& path, const ImagePlane& plane, int width, int height,
                 SampleType type, const WriteCheckpoint& checkpoint) {
  const std::vector<unsigned char> bytes = encode_image(path, plane, width, height, type);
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
