// SPDX-License-Identifier: Apache-2.0
// Face curves through dlib: the HOG face detector on a reduced picture, the
// 68-point landmark model on the full one.
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/imgproc.hpp>

#include <fstream>
#include <future>

#include "suggest/face_curves.h"
#include "suggest/grey_image.h"
#include "suggest/suggest.h"

namespace Zarn::Morvane {

namespace {

// The detector finds faces of about 80 pixels and more; a picture reduced to
// this side keeps a face that fills a tenth of it and is searched fast.
constexpr int kDetectionSide = 800;

struct FacePoint {
  double x = 0;
  double y = 0;
};

struct Group {
  int first;
  int last;
  bool closed;
};
// The landmark model's groups: jaw, brows, nose bridge and base, eyes, lips.
constexpr Group kGroups[] = {{0, 16, false},  {17, 21, false}, {22, 26, false},
                             {27, 30, false}, {31, 35, false}, {36, 41, true},
                             {42, 47, true},  {48, 59, true},  {60, 67, true}};

// The most confident face's landmarks in the picture's pixels, or none.
std::vector<dlib::point> landmarks(const cv::Mat& picture, dlib::frontal_face_detector& detector,
                                   const dlib::shape_predictor& model) {
  const double scale =
      std::min(1.0, static_cast<double>(kDetectionSide) / std::max(picture.cols, picture.rows));
  cv::Mat reduced = picture;
  if (scale < 1.0) cv::resize(picture, reduced, cv::Size(), scale, scale, cv::INTER_AREA);
  std::vector<dlib::rect_detection> faces;
  detector(dlib::cv_image<unsigned char>(reduced), faces);
  if (faces.empty()) return {};
  // Patches and textures can pass for a face too, with less confidence.
  const dlib::rectangle best =
      std::max_element(faces.begin(), faces.end(),
                       [](const dlib::rect_detection& a, const dlib::rect_detection& b) {
                         return a.detection_confidence < b.detection_confidence;
                       })
          ->rect;
  const dlib::rectangle face(std::lround(best.left() / scale), std::lround(best.top() / scale),
                             std::lround(best.right() / scale), std::lround(best.bottom() / scale));
  const dlib::full_object_detection shape = model(dlib::cv_image<unsigned char>(picture), face);
  std::vector<dlib::point> points;
  for (unsigned long k = 0; k < shape.num_parts(); ++k) points.push_back(shape.part(k));
  return points;
}

// A curve through landmarks first..last with the viewer's automatic
// tangents: a sixth of the neighbours' difference, a third at an open end.
Stroke landmark_curve(const std::vector<dlib::point>& points, const Group& group, int height) {
  Stroke curve;
  curve.flags = group.closed ? kStrokeClosed : 0;
  const int n = group.last - group.first + 1;
  const auto place = [&](int k) {
    const dlib::point& p = points[static_cast<size_t>(group.first + k)];
    return FacePoint{curve_x(static_cast<double>(p.x())),
                     curve_y(static_cast<double>(p.y()), height)};
  };
  for (int k = 0; k < n; ++k) {
    const FacePoint here = place(k);
    FacePoint before, after;
    double share = 1.0 / 6;
    if (group.closed) {
      before = place((k + n - 1) % n);
      after = place((k + 1) % n);
    } else {
      before = place(std::max(k - 1, 0));
      after = place(std::min(k + 1, n - 1));
      if (k == 0 || k == n - 1) share = 1.0 / 3;
    }
    ControlPoint p;
    p.x = static_cast<float>(here.x);
    p.y = static_cast<float>(here.y);
    p.out_dx = static_cast<float>(share * (after.x - before.x));
    p.out_dy = static_cast<float>(share * (after.y - before.y));
    p.in_dx = -p.out_dx;
    p.in_dy = -p.out_dy;
    curve.points.push_back(p);
  }
  return curve;
}

}  // namespace

bool face_landmarks_available(std::string* why) {
  std::ifstream model(face_model_path(), std::ios::binary);
  if (model) return true;
  if (why)
    *why = std::string("The face landmark model ") + face_model_path() +
           " is not installed: install it with apt-get install libdlib-data (its training "
           "data is for non-commercial use only).";
  return false;
}

FaceCurves face_curve_pairs(const cv::Mat& source, const cv::Mat& destination) {
  std::string why;
  if (!face_landmarks_available(&why)) throw SuggestError(why);
  // Reading the model and making the detector take about as long each.
  auto reading = std::async(std::launch::async, [] {
    dlib::shape_predictor model;
    try {
      dlib::deserialize(face_model_path()) >> model;
    } catch (const std::exception& e) {
      throw SuggestError(std::string("Cannot read the face landmark model ") + face_model_path() +
                         ": " + e.what() +
                         ". Reinstall it with apt-get install --reinstall libdlib-data.");
    }
    return model;
  });
  dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
  const dlib::shape_predictor model = reading.get();
  const std::vector<dlib::point> from = landmarks(source, detector, model);
  const std::vector<dlib::point> to = landmarks(destination, detector, model);
  FaceCurves curves;
  if (from.size() != 68 || to.size() != 68) {
    curves.problem = from.size() != 68 && to.size() != 68 ? "neither image shows a face"
                     : from.size() != 68                  ? "the source image shows no face"
                                                          : "the destination image shows no face";
    return curves;
  }
  for (const Group& group : kGroups) {
    curves.source.curves.push_back(landmark_curve(from, group, source.rows));
    curves.destination.curves.push_back(landmark_curve(to, group, destination.rows));
  }
  return curves;
}

}  // namespace Zarn::Morvane
