// SPDX-License-Identifier: Apache-2.0
// The "Read" node: image files through OpenImageIO, read when asked for.
#include "Zy/Host/ReadOp.h"

#include <algorithm>
#include <cmath>

#include "Zy/Host/Node.h"
#include "Zy/Image/Frame.h"
#include "Zy/Image/Knob_Closure.h"
#include "Zy/Image/Pixel.h"
#include "Zy/Image/Version.h"

namespace Zy::Host {

namespace {
// Serves rows of image files for the frame in the output context. _validate finds the frame's
// path, gets its header and publishes box and formats. _request_region turns the requested box
// into full-size rows, which load() reads unless it holds them, and at a proxy scale make_proxy
// averages them into a smaller plane. fill_row copies from the plane in use, so validation and
// request must come before rows. An image given to offer() stands in for reading the file when
// path, colour space and rows match.
Op* make_read(Image::Node* node) {
  return new ReadOp(node);
}
const Op::Description read_record("Read", make_read, __DATE__ " for " ZY_IMAGE_VERSION_STRING);

std::string node_name(const Op& op) {
  return op.node() ? op.node()->name() : "Read";
}

// A full-size length at the proxy scale: the nearest whole pixel, at least one.
int proxy_length(int length, float scale) {
  // At scale 0.5, 1920 gives 960 and 5 gives 2.5, rounded to 3; 1 at scale 0.25 would round to 0
  // and is raised to 1.
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(length) * scale)));
}

// The output pixels that a full-size box covers, partly or wholly.
Box proxy_box(const OutputContext& context, const Box& full) {
  if (full.empty()) return Box();
  const Vector2 a =
      context.to_proxy(Vector2(static_cast<float>(full.x()), static_cast<float>(full.y())));
  const Vector2 b =
      context.to_proxy(Vector2(static_cast<float>(full.r()), static_cast<float>(full.t())));
  // Rounding outwards keeps partly covered pixels: at scale 0.5 without offset, x from 1 to 5
  // becomes 0.5 to 2.5, and so 0 to 3.
  return Box(static_cast<int>(std::floor(std::min(a.x, b.x))),
             static_cast<int>(std::floor(std::min(a.y, b.y))),
             static_cast<int>(std::ceil(std::max(a.x, b.x))),
             static_cast<int>(std::ceil(std::max(a.y, b.y))));
}
}  // namespace

const char* ReadOp::help_text() const {
  return "Reads an image file: a still, or a numbered sequence whose file name holds the frame "
         "number as #### or %04d. Grey images become red = green = blue; images without alpha "
         "are opaque. Values are converted from the colorspace knob's colour space to scene "
         "linear.";
}

void ReadOp::knobs(Knob_Closure& f) {
  f.knob(File_Knob, StringPtr, &file, "file", "file", nullptr);
  Tooltip(f, "The image file; #### or %04d stand for the frame number, padded to that width.");
  f.knob(String_Knob, StringPtr, &colorspace, "colorspace", "colour space", nullptr);
  Tooltip(f,
          "The file's colour space: raw (no conversion), sRGB, linear, Rec.709, Gamma 2.2 or one "
          "of $OCIO's; default is sRGB for 8 and 16 bit files and linear for half and float.");
}

std::string ReadOp::file_for_frame(double frame) const {
  return file_in_folder(folder, frame_file_name(file, rounded_frame(frame)));
}

// Reads headers, not pixels, and throws at the first frame whose file or colour space fails. When
// first is greater than last, only the empty file name is checked.
void ReadOp::check_frames(int first, int last) const {
  if (file.empty()) throw ImageFileError("Node " + node_name(*this) + " has no file to read.");
  std::string checked;
  for (int frame = first; frame <= last; ++frame) {
    const std::string path = file_for_frame(frame);
    // A still has the same path at every frame, so its header is read once.
    if (path == checked) continue;
    try {
      resolve_colour_space(colorspace, read_image_header(path).float_samples);
    } catch (const ImageFileError& e) {
      throw ImageFileError("Node " + node_name(*this) + ": " + e.what());
    } catch (const ColourSpaceError& e) {
      // Rethrown as ImageFileError with the path added, so callers have one error type to catch.
      throw ImageFileError("Node " + node_name(*this) + ": Cannot read the image " + path + ": " +
                           e.what());
    }
    checked = path;
  }
}

void ReadOp::offer(const std::string& path, ImageFile image) {
  offered_path_ = path;
  offered_ = std::move(image);
}

void ReadOp::_validate(bool) {
  const std::string path = file_for_frame(outputContext().frame());
  if (path != header_path_) {
    if (path == offered_path_) {
      // Only the size and data box are taken here; the offered pixels stay in place for load().
      header_.width = offered_.width, header_.height = offered_.height;
      header_.data = offered_.data;
    } else {
      try {
        header_ = read_image_header(path);
      } catch (const ImageFileError& e) {
        throw ImageFileError("Node " + node_name(*this) + ": " + e.what());
      }
    }
    // Set once the header is in hand, so a failed read is tried again at the next validation.
    header_path_ = path;
  }
  const OutputContext& context = outputContext();
  full_format_ = Format(header_.width, header_.height);
  format_ = context.is_proxy() ? Format(proxy_length(header_.width, context.proxy_scale().x),
                                        proxy_length(header_.height, context.proxy_scale().y))
                               : full_format_;
  info_ = IopInfo{};
  info_.box = context.is_proxy() ? proxy_box(context, header_.data) : header_.data;
  // info_ points at this operator's own members, which is why both formats are filled in before
  // it.
  info_.format = &format_;
  info_.full_size_format = &full_format_;
  info_.channels = Mask_RGBA;
  rows_read_ = Rows();
  proxy_ = ImagePlane();  // made again by the next request, for this context
}

void ReadOp::_request_region(int, int, int, int, const ChannelSet&, int) {
  Box wanted = requested_box();  // every request since the last forget_request
  wanted.intersect(info_.box);
  if (wanted.empty()) return;
  const OutputContext& context = outputContext();
  // The full-size rows that the wanted output rows cover.
  int y = wanted.y(), t = wanted.t();
  if (context.is_proxy()) {
    const Vector2 s = context.proxy_scale(), o = context.proxy_offset();
    // The inverse of the proxy mapping, rounded outwards: at scale 0.4 without offset, output rows
    // 3 to 5 cover 7.5 to 12.5, so rows 7 to 13 are read.
    y = static_cast<int>(std::floor((static_cast<float>(wanted.y()) - o.y) / s.y));
    t = static_cast<int>(std::ceil((static_cast<float>(wanted.t()) - o.y) / s.y));
  }
  // Rounding outwards can step past the image, so the span is cut back to the rows the file has.
  y = std::max(y, header_.data.y()), t = std::min(t, header_.data.t());
  load(y, t);
  rows_read_ = {y, t};
  if (context.is_proxy()) make_proxy(wanted);
}

void ReadOp::load(int y, int t) {
  // A plane fits when it has the same path and colour space and spans the rows: rows 0 to 100
  // serve a request for 20 to 40, but not one for 90 to 110. The colour space counts because
  // pixels are converted as they are read.
  auto holds = [&](const std::string& held, const std::string& space, const Box& box) {
    return held == header_path_ && space == colorspace && box.y() <= y && t <= box.t();
  };
  if (holds(full_path_, full_space_, full_size_.plane().box())) return;
  ImageFile image;
  if (holds(offered_path_, offered_.colour_space, offered_.plane.box())) {
    image = std::move(offered_);
  } else {
    try {
      image = read_image_rows(header_path_, y, t, colorspace);
    } catch (const ImageFileError& e) {
      throw ImageFileError("Node " + node_name(*this) + ": " + e.what());
    }
  }
  // An offer is for one frame: used or not, it is not kept.
  offered_path_.clear();
  offered_ = ImageFile();
  full_size_.set_image(std::move(image.plane), full_format_);
  // set_image invalidated the source, so it is validated again before make_proxy samples it.
  full_size_.validate(true);
  full_size_.forget_request();
  // The key changes after the plane does; a read that throws leaves the old plane with its old
  // key.
  full_path_ = header_path_;
  full_space_ = colorspace;
}

void ReadOp::make_proxy(const Box& area) {
  // Boxes exclude their r and t edges, so the last pixel is at r - 1, t - 1. Holding both opposite
  // corners means holding the whole area, which the caller has checked is not empty.
  if (proxy_.box().contains(area.x(), area.y()) &&
      proxy_.box().contains(area.r() - 1, area.t() - 1))
    return;
  const OutputContext& context = outputContext();
  const Vector2 s = context.proxy_scale();
  // Each output pixel averages the full-size pixels it covers.
  const Vector2 du(1.0f / s.x, 0.0f), dv(0.0f, 1.0f / s.y);
  proxy_ = ImagePlane(area, Mask_RGBA);
  Pixel pixel(Mask_RGBA);
  for (int Y = area.y(); Y < area.t(); ++Y)
    for (int X = area.x(); X < area.r(); ++X) {
      // The half moves to the pixel's centre: at scale 0.5 without offset, X = 3 samples around 7,
      // the middle of full-size pixels 6 and 7.
      const Vector2 centre =
          context.from_proxy(Vector2(static_cast<float>(X) + 0.5f, static_cast<float>(Y) + 0.5f));
      full_size_.sample(centre, du, dv, pixel);
      float* to = proxy_.writable_pixel(X, Y);
      for (Channel z : Mask_RGBA) to[proxy_.index(z)] = pixel[z];
    }
}

const ImagePlane* ReadOp::memory_plane() const {
  // Points at a member whose contents change with a later load, and _validate empties the proxy
  // plane.
  return outputContext().is_proxy() ? &proxy_ : &full_size_.plane();
}

void ReadOp::fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) {
  memory_plane()->read_row(y, x, r, channels, row);
}

}  // namespace Zy::Host
