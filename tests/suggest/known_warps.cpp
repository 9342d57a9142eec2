// SPDX-License-Identifier: Apache-2.0
// Known fields, warped pictures and the measure of a curve warp against a field.
#include "known_warps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>

#include "Zy/Host/ImageFile.h"
#include "warp/warp_field.h"

namespace morvane_test {

using Zarn::Morvane::StrokeSet;
using Zarn::Morvane::WarpGeo;

// Builds two splines, one for the x offset and one for the y offset, and adds their values to the
// position. Both offsets are scaled by the width alone: at width 451 the unit is 0.451, so the
// first point moves by about 5.4 and -3.6 pixels.
Field thin_plate_field(double width, double height) {
  // Nine points on a 3 x 3 grid, moved by up to 2 % of the width.
  const double moves[9][2] = {{12, -8}, {-6, 10}, {9, 7},   {-11, -5}, {15, 12},
                              {-8, 9},  {7, -13}, {-10, 6}, {6, -9}};
  auto x = std::make_shared<Zarn::Morvane::Spline>();
  auto y = std::make_shared<Zarn::Morvane::Spline>();
  const double unit = width / 1000.0;
  for (int k = 0; k < 9; ++k) {
    // k % 3 is the column and k / 3 the row, at 0.2, 0.5 and 0.8 of the frame. For k = 5 that is
    // column 2, row 1, so 0.8 of the width and 0.5 of the height.
    const float px = static_cast<float>(width * (0.2 + 0.3 * (k % 3)));
    const float py = static_cast<float>(height * (0.2 + 0.3 * (k / 3)));
    // The third value is the offset at that point, not the position it moves to, which is why the
    // returned field adds px and py back.
    x->points.push_back({px, py, static_cast<float>(moves[k][0] * unit)});
    y->points.push_back({px, py, static_cast<float>(moves[k][1] * unit)});
  }
  // Both splines have to be fitted before the field evaluates them. Throwing ends the test here,
  // before an error could be measured against a field that was not solved.
  if (!x->fit() || !y->fit()) throw std::runtime_error("The test's thin-plate field did not fit.");
  // The shared pointers are captured by value, so the splines outlive this function and copies of
  // the Field share them.
  return [x, y](double px, double py) {
    return Position{px + x->evaluate(px, py), py + y->evaluate(px, py)};
  };
}

Field perspective_field(double width, double height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const std::vector<cv::Point2f> corners{{0, 0}, {w, 0}, {w, h}, {0, h}};
  const std::vector<cv::Point2f> moved{{0.03f * w, 0.02f * h},
                                       {0.98f * w, -0.01f * h},
                                       {1.02f * w, 0.97f * h},
                                       {-0.01f * w, 1.03f * h}};
  // The transform runs from the frame's corners to the moved ones, which is the destination to
  // source direction a Field needs. In a 1000 x 500 frame the corner (0, 0) shows the source
  // position (30, 10).
  const cv::Mat homography = cv::getPerspectiveTransform(corners, moved);
  return [homography](double x, double y) {
    // OpenCV returns this 3 x 3 matrix as doubles stored row by row, so m[0] to m[8] can be read
    // through one pointer.
    const double* m = homography.ptr<double>();
    // This w is the homogeneous divisor, not the frame's width. It changes with the position, and
    // dividing by it gives the perspective.
    const double w = m[6] * x + m[7] * y + m[8];
    return Position{(m[0] * x + m[1] * y + m[2]) / w, (m[3] * x + m[4] * y + m[5]) / w};
  };
}

Field bulge_field(double width, double height) {
  // The radius is at most 0.3 of either side, while the centre lies at least 0.4 of the width and
  // 0.45 of the height from the edges. The bulge therefore ends inside the frame, and the edges
  // map to themselves.
  const double cx = 0.4 * width, cy = 0.55 * height, radius = 0.3 * std::min(width, height);
  return [=](double x, double y) {
    const double dx = x - cx, dy = y - cy;
    // The squared distance as a share of the squared radius: 0 at the centre, 1 on the rim, with
    // no square root needed.
    const double q = (dx * dx + dy * dy) / (radius * radius);
    if (q >= 1) return Position{x, y};
    // Samples nearer the centre: what lies there looks bigger.
    const double pull = 0.25 * (1 - q) * (1 - q);
    // Near the centre the pull is about 0.25, so a point 10 pixels away samples 7.5 pixels away,
    // enlarging by about 4/3. At q = 0.25 the pull is about 0.14, and it fades smoothly to 0 at
    // the rim, so there is no seam.
    return Position{x - pull * dx, y - pull * dy};
  };
}

Field identity_field() {
  return [](double x, double y) { return Position{x, y}; };
}

cv::Mat read_picture(const std::string& path) {
  const Zy::Host::ImageFile file = Zy::Host::read_image(path);
  // Starting from black gives a defined value to frame pixels that the plane's box does not cover.
  cv::Mat picture(file.height, file.width, CV_32FC3, cv::Scalar::all(0));
  const Zy::Image::Box& box = file.plane.box();
  // The box need not match the frame, so both ranges are cut to what they share; r() and t() are
  // one past the last pixel.
  for (int y = std::max(box.y(), 0); y < std::min(box.t(), file.height); ++y)
    for (int x = std::max(box.x(), 0); x < std::min(box.r(), file.width); ++x) {
      const float* p = file.plane.pixel(x, y);
      // The plane counts rows from the bottom and the Mat from the top: in a 300 row image, y = 0
      // goes to row 299. Channels stay in red, green, blue order, not OpenCV's usual blue first.
      picture.at<cv::Vec3f>(file.height - 1 - y, x) = cv::Vec3f(p[0], p[1], p[2]);
    }
  return picture;
}

void save_picture(const cv::Mat& picture, const std::string& path) {
  Zy::Host::write_image(path, plane_of(picture), picture.cols, picture.rows,
                        Zy::Host::SampleType::UInt8);
}

cv::Mat photograph_1080p(const std::string& data) {
  // Three photographs and their mirror images at 1.35 times their size, each
  // part of the frame showing its own content (SIFT tells mirror images apart,
  // but not a repeated tile from its copy).
  const auto scaled = [](const cv::Mat& picture, bool mirrored) {
    cv::Mat out;
    const cv::Size size(static_cast<int>(std::lround(picture.cols * 1.35)),
                        static_cast<int>(std::lround(picture.rows * 1.35)));
    cv::resize(picture, out, size, 0, 0, cv::INTER_CUBIC);
    if (mirrored) cv::flip(out, out, 1);
    return out;
  };
  const cv::Mat astronaut = read_picture(data + "/astronaut.png");
  const cv::Mat cat = read_picture(data + "/chelsea.png");
  const cv::Mat coffee = read_picture(data + "/coffee.png");
  // The tiles fill the frame exactly: widths 691 + 810 + 419 = 1920, and heights 691 + 389, 540 +
  // 540 and 405 + 405 + 270, each 1080.
  cv::Mat frame(1080, 1920, CV_32FC3, cv::Scalar::all(0));
  const auto place = [&frame](const cv::Mat& tile, cv::Rect from, cv::Point at) {
    // Both sides are views of equal size and type, so copyTo writes into the frame's own pixels. A
    // rectangle that left its picture would make OpenCV throw.
    tile(from).copyTo(frame(cv::Rect(at, from.size())));
  };
  const cv::Mat astronaut_m = scaled(astronaut, true);
  place(scaled(astronaut, false), cv::Rect(0, 0, 691, 691), {0, 0});
  place(astronaut_m, cv::Rect(0, 0, 691, 389), {0, 691});
  place(scaled(coffee, false), cv::Rect(0, 0, 810, 540), {691, 0});
  place(scaled(coffee, true), cv::Rect(0, 0, 810, 540), {691, 540});
  place(scaled(cat, false), cv::Rect(0, 0, 419, 405), {1501, 0});
  place(scaled(cat, true), cv::Rect(0, 0, 419, 405), {1501, 405});
  // Starts at row 389, where the other piece of the mirrored astronaut stopped, so the two pieces
  // share no content.
  place(astronaut_m, cv::Rect(0, 389, 419, 270), {1501, 810});
  return frame;
}

cv::Mat grey(const cv::Mat& picture) {
  cv::Mat g;
  // Expects three channels in the red, green, blue order that read_picture gives.
  cv::cvtColor(picture, g, cv::COLOR_RGB2GRAY);
  return g;
}

cv::Mat save_cat_and_warped_copy(const std::string& a, const std::string& b) {
  const cv::Mat cat = read_picture(std::string(MORVANE_TEST_DATA) + "/chelsea.png");
  save_picture(cat, a);
  save_picture(warped(cat, thin_plate_field(cat.cols, cat.rows)), b);
  return cat;
}

cv::Mat noise(int width, int height, int channels, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<float> value(0.0f, 1.0f);
  cv::Mat picture(height, width, CV_32FC(channels));
  float* p = picture.ptr<float>();
  // A newly created Mat is one unbroken block, so a single pointer can fill it. total() counts
  // pixels, hence the factor for the channels.
  for (size_t i = 0; i < picture.total() * static_cast<size_t>(channels); ++i) p[i] = value(random);
  return picture;
}

cv::Mat warped(const cv::Mat& picture, const Field& field) {
  const int w = picture.cols, h = picture.rows;
  cv::Mat map_x(h, w, CV_32F), map_y(h, w, CV_32F);
  for (int row = 0; row < h; ++row)
    for (int column = 0; column < w; ++column) {
      // Passes the pixel's centre with y up: in a picture 300 high, row 0 has y = 299.5.
      const Position s = field(column + 0.5, h - row - 0.5);
      map_x.at<float>(row, column) = static_cast<float>(s.x - 0.5);
      // Undoes the half pixel and the flip, as remap puts whole numbers at pixel centres. With the
      // identity field, row 0 gives 300 - 299.5 - 0.5 = 0 again.
      map_y.at<float>(row, column) = static_cast<float>(h - s.y - 0.5);
    }
  cv::Mat out;
  // remap looks up a source position for each output pixel, so the field is used as it is, without
  // inverting it.
  cv::remap(picture, out, map_x, map_y, cv::INTER_CUBIC, cv::BORDER_REFLECT_101);
  return out;
}

Zy::Image::ImagePlane plane_of(const cv::Mat& picture) {
  const int w = picture.cols, h = picture.rows, n = picture.channels();
  Zy::Image::ImagePlane plane(Zy::Image::Box(0, 0, w, h), Zy::Image::Mask_RGB);
  for (int y = 0; y < h; ++y) {
    const float* row = picture.ptr<float>(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      float* p = plane.writable_pixel(x, y);
      // A picture with one channel repeats its value in red, green and blue; with three, x * n
      // steps over the interleaved pixels.
      for (int c = 0; c < 3; ++c) p[c] = row[x * n + (n == 3 ? c : 0)];
    }
  }
  return plane;
}

Zarn::Morvane::Suggestion suggest(const cv::Mat& a, const cv::Mat& b,
                                  const Zarn::Morvane::SuggestOptions& options) {
  const Zy::Image::ImagePlane pa = plane_of(a), pb = plane_of(b);
  return Zarn::Morvane::suggest_curves({pa, a.cols, a.rows}, {pb, b.cols, b.rows}, options);
}

WarpErrors warp_errors(const StrokeSet& source, const StrokeSet& destination, const Field& field,
                       int width, int height, int step) {
  // The geometry points at the curve sets through non-const pointers, so it works on copies that
  // live until this function returns.
  StrokeSet src = source, dst = destination;
  WarpGeo geo{nullptr, nullptr};
  geo.src_curves = &src;
  geo.dst_curves = &dst;
  // Has to follow the assignment of both curve sets and come before the first map_point, which
  // reads what is built here.
  Zarn::Morvane::build_correspondences(geo);

  std::vector<cv::Point2f> points, hull;
  for (const auto& curve : dst.curves)
    for (const auto& p : curve.points) points.emplace_back(p.x, p.y);
  WarpErrors errors;
  // Fewer than three points enclose no area. The zero errors returned here look like a perfect
  // warp, so a caller has to check samples too.
  if (points.size() < 3) return errors;
  cv::convexHull(points, hull);
  errors.hull_share = cv::contourArea(hull) / (static_cast<double>(width) * height);
  std::vector<double> misses;
  // Starts half a step in, so step 10 tests 5.5, 15.5 and so on. The step must be positive, or the
  // loops would not advance.
  for (int y = step / 2; y < height; y += step)
    for (int x = step / 2; x < width; x += step) {
      const double px = x + 0.5, py = y + 0.5;
      // Without distances the test gives a negative value outside the hull and zero on its
      // outline, so points on the outline are measured.
      if (cv::pointPolygonTest(hull, cv::Point2f(static_cast<float>(px), static_cast<float>(py)),
                               false) < 0)
        continue;
      const Zarn::Morvane::MappedPoint m = Zarn::Morvane::map_point(geo, px, py);
      const Position f = field(px, py);
      misses.push_back(std::hypot(m.x - f.x, m.y - f.y));
    }
  errors.samples = misses.size();
  if (misses.empty()) return errors;
  std::sort(misses.begin(), misses.end());
  // With an even count this is the upper of the two middle values: of 4 misses, the one at index
  // 2.
  errors.median = misses[misses.size() / 2];
  // The index is rounded down: 200 misses give index 190.
  errors.p95 = misses[std::min(misses.size() - 1, misses.size() * 95 / 100)];
  return errors;
}

}  // namespace morvane_test
