// Image files through OpenImageIO, and frame numbers in file names.
#include "Zy/Host/ImageFile.h"

#include <unistd.h>

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace Zy::Host {

namespace fs = std::filesystem;

namespace {

// The library's reason as the end of a sentence, its full stop included.
std::string reason(std::string text) {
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

std::unique_ptr<OIIO::ImageInput> open_input(const std::string& path) {
  std::error_code ec;
  if (!fs::exists(path, ec))
    throw ImageFileError("Cannot read the image " + path + ": no such file.");
  auto in = OIIO::ImageInput::open(path);
  if (!in) throw ImageFileError("Cannot read the image " + path + ": " + reason(OIIO::geterror()));
  return in;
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

// The temporary name a frame is written under before it is renamed into
// place: hidden, in the same folder (so the rename is atomic), and with the
// same extension (which picks the file format).
fs::path temporary_path(const fs::path& target) {
  return target.parent_path() / ("." + target.stem().string() + ".part" + std::to_string(getpid()) +
                                 target.extension().string());
}

}  // namespace

void check_image(const std::string& path) {
  open_input(path)->close();
}

ImageFile read_image(const std::string& path) {
  auto in = open_input(path);
  const OIIO::ImageSpec& spec = in->spec();
  const int nch = spec.nchannels;
  if (spec.width <= 0 || spec.height <= 0 || nch <= 0)
    throw ImageFileError("Cannot read the image " + path + ": it holds no pixels.");
  ImageFile image;
  image.width = spec.full_width > 0 ? spec.full_width : spec.width;
  image.height = spec.full_height > 0 ? spec.full_height : spec.height;
  // The file counts rows downwards from the top of its display window.
  const int top = spec.full_y + image.height;
  const Box data(spec.x - spec.full_x, top - (spec.y + spec.height),
                 spec.x - spec.full_x + spec.width, top - spec.y);

  const size_t w = static_cast<size_t>(spec.width), h = static_cast<size_t>(spec.height);
  const size_t row_values = w * static_cast<size_t>(nch);
  std::vector<float> file(row_values * h);
  // Filled from the last row backwards, so the buffer's first row is the bottom one.
  const auto row_bytes = static_cast<OIIO::stride_t>(row_values * sizeof(float));
  if (!in->read_image(0, 0, 0, nch, OIIO::TypeDesc::FLOAT, file.data() + (h - 1) * row_values,
                      OIIO::AutoStride, -row_bytes))
    throw ImageFileError("Cannot read the image " + path + ": " + reason(in->geterror()));

  image.plane = ImagePlane(data, Mask_RGBA);
  const int alpha = spec.alpha_channel;
  const int green = nch >= 3 ? 1 : 0, blue = nch >= 3 ? 2 : 0;
  const float* from = file.data();
  for (int Y = data.y(); Y < data.t(); ++Y) {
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

void write_image(const std::string& path, const ImagePlane& plane, int width, int height,
                 SampleType type) {
  const fs::path target(path);
  const fs::path temp = temporary_path(target);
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

  std::error_code ec;
  if (!target.parent_path().empty()) fs::create_directories(target.parent_path(), ec);
  if (ec)
    throw ImageFileError("Cannot write " + path + ": the folder " + target.parent_path().string() +
                         " cannot be made: " + ec.message() + ".");
  auto fail = [&](const std::string& why) {
    out.reset();
    fs::remove(temp, ec);
    throw ImageFileError("Cannot write " + path + ": " + reason(why));
  };
  if (!out->open(temp.string(), spec)) fail(out->geterror());
  if (!out->write_image(OIIO::TypeDesc::FLOAT, frame.data())) fail(out->geterror());
  if (!out->close()) fail(out->geterror());
  fs::rename(temp, target, ec);
  if (ec) fail(ec.message());
}

bool has_frame_number(const std::string& pattern) {
  return frame_file_name(pattern, 0) != pattern;
}

std::string frame_file_name(const std::string& pattern, int frame) {
  std::string result;
  char digits[128];
  for (size_t i = 0; i < pattern.size();) {
    int width = -1;
    size_t end = i;
    if (pattern[i] == '#') {
      while (end < pattern.size() && pattern[end] == '#') ++end;
      width = static_cast<int>(end - i);
    } else if (pattern[i] == '%') {
      size_t j = i + 1;
      int w = 0;
      while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) && w < 100)
        w = w * 10 + (pattern[j++] - '0');
      if (j < pattern.size() && pattern[j] == 'd') width = w, end = j + 1;
    }
    if (width < 0) {
      result += pattern[i++];
      continue;
    }
    std::snprintf(digits, sizeof digits, "%0*d", width, frame);
    result += digits;
    i = end;
  }
  return result;
}

std::string file_in_folder(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.empty() || fs::path(name).is_absolute()) return name;
  return (fs::path(folder) / name).string();
}

}  // namespace Zy::Host
