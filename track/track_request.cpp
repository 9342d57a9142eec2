// SPDX-License-Identifier: Apache-2.0
// The names of the motion models and the user's lists of curves.
#include "track_request.h"

#include <algorithm>
#include <array>
#include <regex>
#include <utility>

namespace Zarn::Morvane {

namespace {

// Turns the user's words into request values: motion names through one table that serves both
// directions, and curve lists into sorted indices from 0. Text that does not fit is refused with a
// TrackError that quotes it.
constexpr std::array<std::pair<MotionModel, const char*>, 4> kModelNames{{
    {MotionModel::Translation, "translation"},
    {MotionModel::Similarity, "similarity"},
    {MotionModel::Affine, "affine"},
    {MotionModel::Perspective, "perspective"},
}};

// Curve numbers beyond this are no curve anyone draws, and keep the
// arithmetic below far from overflow.
constexpr int kMaxCurveNumber = 1000000;

}  // namespace

const char* motion_model_name(MotionModel model) {
  for (const auto& [m, name] : kModelNames)
    if (m == model) return name;
  // Reached just for a value outside the enumerators, since the table holds all four.
  return "affine";
}

MotionModel parse_motion_model(const std::string& name) {
  for (const auto& [model, known] : kModelNames)
    if (name == known) return model;
  throw TrackError("The motion '" + name +
                   "' is not one of translation, similarity, affine and perspective.");
}

std::vector<int> parse_curve_list(const std::string& text) {
  // Seven digits at most keep std::stoi within int: the largest match is 9999999, which the
  // kMaxCurveNumber test then refuses.
  static const std::regex item(R"((\d{1,7})(?:-(\d{1,7}))?)");
  const auto fail = [&text](const std::string& why) {
    return TrackError("The curve list '" + text + "' " + why);
  };
  std::vector<int> curves;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string part =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::smatch match;
    // An empty part does not match, so an empty list, "1,,3" and a trailing comma are all refused
    // here.
    if (!std::regex_match(part, match, item))
      throw fail("is not of the form 1,3 or 2-4 (curve numbers counted from 1).");
    const int first = std::stoi(match[1]);
    const int last = match[2].matched ? std::stoi(match[2]) : first;
    if (first < 1) throw fail("names curve 0; curves are counted from 1.");
    if (last < first) throw fail("holds the range " + part + ", which ends before it begins.");
    if (last > kMaxCurveNumber)
      throw fail("names curve " + std::to_string(last) + "; no knob holds that many.");
    for (int curve = first; curve <= last; ++curve) curves.push_back(curve - 1);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // std::unique drops adjacent repeats only, hence the sort: "2-4,7,3" gives 1, 2, 3, 6, 2 and
  // ends as 1, 2, 3, 6.
  std::sort(curves.begin(), curves.end());
  curves.erase(std::unique(curves.begin(), curves.end()), curves.end());
  return curves;
}

}  // namespace Zarn::Morvane
