// SPDX-License-Identifier: Apache-2.0
// Known-motion footage from a photograph.
#include "moving_plate.h"

#include <OpenImageIO/imageio.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "Zy/Host/ImageFile.h"
#include "track/parallel_tasks.h"

namespace morvane_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Three channels come in as floats with the top row first; the flip puts row 0 at the bottom, the
// direction in which all later coordinates count.
cv::Mat read_photo(const std::string& path) {
  auto in = OIIO::ImageInput::open(path);
  if (!in) throw std::runtime_error("Cannot open test photograph " + path + ".");
  const OIIO::ImageSpec& spec = in->spec();
  cv::Mat top_down(spec.height, spec.width, CV_32FC3);
  if (!in->read_image(0, 0, 0, 3, OIIO::TypeDesc::FLOAT, top_down.data))
    throw std::runtime_error("Cannot read test photograph " + path + ".");
  cv::Mat upwards;
  cv::flip(top_down, upwards, 0);
  return upwards;
}

}  // namespace

MovingPlate::MovingPlate(const std::string& photo, const PlatePath& path)
    : path_(path), unit_(path.width / 1920.0), centre_{path.width / 2.0, path.height / 2.0} {
  const cv::Mat original = read_photo(photo);
  photo_height_ = original.rows;
  // Height alone sets the scale: a photograph 400 rows high in a 540-row frame gives 1.35, and the
  // same factor serves both axes, so the scaled width need not match the frame's.
  photo_scale_ = static_cast<double>(path.height) / original.rows;
  cv::resize(original, photo_, cv::Size(), photo_scale_, photo_scale_,
             photo_scale_ < 1 ? cv::INTER_AREA : cv::INTER_CUBIC);
  // Whole-pixel centres, so that frame 1 is the photograph's pixels unmoved.
  photo_centre_ = {std::floor(photo_.cols / 2.0), std::floor(photo_.rows / 2.0)};
  centre_ = {std::floor(centre_.x), std::floor(centre_.y)};
}

MovingPlate::Pose MovingPlate::pose(int f) const {
  // Runs from 0 at frame 1 to 1 at the last frame; a one-frame path stays at 0 instead of dividing
  // by zero.
  const double t = path_.frames > 1 ? static_cast<double>(f - 1) / (path_.frames - 1) : 0.0;
  const double ease = 0.5 - 0.5 * std::cos(kPi * t);
  Pose pose;
  // The sideways arc peaks where ease is 0.5 and returns to zero at the last frame, while shift_x
  // stays at its full value.
  pose.shift = {path_.shift_x * unit_ * ease, path_.shift_y * unit_ * std::sin(kPi * ease)};
  // Negative because photo_at() uses this turn to go back from frame to photograph.
  const double angle = -path_.rotation * kPi / 180.0 * ease;
  pose.cos = std::cos(angle), pose.sin = std::sin(angle);
  // A zoom of -0.08 ends at 0.92. photo_at() divides by this, so it must not reach zero.
  pose.grow = 1.0 + path_.zoom * ease;
  pose.wave = path_.bend * unit_ * std::sin(kPi * ease);
  return pose;
}

// The bend's two waves: across the rows and across the columns.
double MovingPlate::bend_x(const Pose& pose, double y) const {
  // Depends on y alone, as bend_y() does on x alone, which lets frame() work out each wave once
  // per row or column.
  return pose.wave * std::sin(2 * kPi * y / (2000 * unit_) + 0.3);
}
double MovingPlate::bend_y(const Pose& pose, double x) const {
  return pose.wave * std::sin(2 * kPi * x / (2400 * unit_) + 1.1);
}

// Undoes the motion in order: shift, turn, growth. The bend is added last, in pixels of the scaled
// photograph, so its height is not affected by the zoom.
Point2 MovingPlate::photo_at(const Pose& pose, Point2 q, Point2 bend) const {
  const Point2 d = q - centre_ - pose.shift;
  const Point2 turned{pose.cos * d.x - pose.sin * d.y, pose.sin * d.x + pose.cos * d.y};
  return photo_centre_ + turned * (1.0 / pose.grow) + bend;
}

Point2 MovingPlate::photo_at(int f, Point2 q) const {
  const Pose p = pose(f);
  return photo_at(p, q, {bend_x(p, q.y), bend_y(p, q.x)});
}

Zy::Image::ImagePlane MovingPlate::frame(int f) const {
  const int w = path_.width, h = path_.height;
  const Pose p = pose(f);
  std::vector<double> across_rows(static_cast<size_t>(h)), across_columns(static_cast<size_t>(w));
  // Sampled at the same half-pixel centres that are passed to photo_at() below, so the picture
  // agrees with what truth() computes.
  for (int y = 0; y < h; ++y) across_rows[static_cast<size_t>(y)] = bend_x(p, y + 0.5);
  for (int x = 0; x < w; ++x) across_columns[static_cast<size_t>(x)] = bend_y(p, x + 0.5);
  cv::Mat map_x(h, w, CV_32F), map_y(h, w, CV_32F);
  // Each task writes only its own row of the maps, so the rows need no locking.
  Zarn::Morvane::run_parallel(h, [&](int y) {
    for (int x = 0; x < w; ++x) {
      // Pixel centres lie at half pixels in curve coordinates, at whole
      // ones in OpenCV's.
      const Point2 u =
          photo_at(p, {x + 0.5, y + 0.5},
                   {across_rows[static_cast<size_t>(y)], across_columns[static_cast<size_t>(x)]});
      map_x.at<float>(y, x) = static_cast<float>(u.x - 0.5);
      map_y.at<float>(y, x) = static_cast<float>(u.y - 0.5);
    }
  });
  cv::Mat moved;
  cv::remap(photo_, moved, map_x, map_y, cv::INTER_CUBIC, cv::BORDER_REFLECT_101);
  Zy::Image::ImagePlane plane(Zy::Image::Box(0, 0, w, h), Zy::Image::Mask_RGB);
  Zarn::Morvane::run_parallel(h, [&](int y) {
    for (int x = 0; x < w; ++x) {
      const cv::Vec3f& v = moved.at<cv::Vec3f>(y, x);
      float* out = plane.writable_pixel(x, y);
      // Cubic interpolation can overshoot near sharp edges, hence the clamp.
      for (int c = 0; c < 3; ++c) out[c] = std::clamp(v[c], 0.0f, 1.0f);
    }
  });
  // Painted after the warp, so a box stays still while the picture moves beneath it. Both end
  // frames are included, and a later box covers an earlier one.
  for (const Occluder& o : occluders) {
    if (f < o.first || f > o.last) continue;
    // Clipped to the frame, with the top and right edges exclusive: a box from 0 to 70 fills rows
    // 0 to 69.
    for (int y = std::max(o.box.y(), 0); y < std::min(o.box.t(), h); ++y)
      for (int x = std::max(o.box.x(), 0); x < std::min(o.box.r(), w); ++x) {
        float* out = plane.writable_pixel(x, y);
        out[0] = out[1] = out[2] = o.grey;
      }
  }
  return plane;
}

void MovingPlate::write_frames(const std::string& pattern) const {
  for (int f = 1; f <= path_.frames; ++f) {
    const std::string path = Zy::Host::frame_file_name(pattern, f);
    // Encoded as a Write node would (8 bits for PNG), but written plainly:
    // test footage needs no flush to the disk.
    const std::vector<unsigned char> bytes = Zy::Host::encode_image(
        path, frame(f), path_.width, path_.height, Zy::Host::SampleType::Automatic);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out buffered write errors, and a file that failed to open is caught here
    // too.
    if (!out.flush()) throw std::runtime_error("Cannot write test frame " + path + ".");
  }
}

Point2 MovingPlate::in_first_frame(Point2 photo) const {
  // Turns the viewer's downward y upwards before scaling: with 400 rows at 1.35, y = 0 becomes
  // 540.
  const Point2 upwards{photo.x * photo_scale_, (photo_height_ - photo.y) * photo_scale_};
  return upwards - photo_centre_ + centre_;
}

// Finds the q whose photograph point in frame f is the one under p in frame 1. At frame 1 the
// first step is zero and p comes back unchanged.
Point2 MovingPlate::truth(int f, Point2 p) const {
  const Point2 target = photo_at(1, p);
  Point2 q = p;
  // Newton's method on the closed-form inverse; the bend is mild, so it
  // converges from the first frame's position in a few steps.
  for (int step = 0; step < 50; ++step) {
    const double h = 1e-3;
    const Point2 at = photo_at(f, q);
    // Central differences give the two columns of the Jacobian, one per frame axis.
    const Point2 dx = (photo_at(f, q + Point2{h, 0}) - photo_at(f, q - Point2{h, 0})) * (0.5 / h);
    const Point2 dy = (photo_at(f, q + Point2{0, h}) - photo_at(f, q - Point2{0, h})) * (0.5 / h);
    const Point2 r = target - at;
    const double det = dx.x * dy.y - dy.x * dx.y;
    // The 2 x 2 system solved by Cramer's rule.
    const Point2 move{(dy.y * r.x - dy.x * r.y) / det, (-dx.y * r.x + dx.x * r.y) / det};
    q = q + move;
    if (std::hypot(move.x, move.y) < 1e-10) break;
  }
  return q;
}

// Needs no iteration, since photo_at() already runs from frame to photograph and frame 1 differs
// from the photograph only by the two centres.
Point2 MovingPlate::origin(int f, Point2 q) const {
  return photo_at(f, q) - photo_centre_ + centre_;
}

Point2 MovingPlate::truth_tangent(int f, Point2 p, Point2 offset) const {
  const double h = 1e-3;
  // A central difference along offset, so the result scales with the offset's length.
  return (truth(f, p + offset * h) - truth(f, p - offset * h)) * (0.5 / h);
}

}  // namespace morvane_test
