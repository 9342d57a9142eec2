// SPDX-License-Identifier: Apache-2.0
// Suggestions whose answer is known without a field: identical images give
// the identity warp, unrelated ones next to nothing and a message that says
// so, and the limits the options set hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "known_warps.h"
#include "warp/warp_field.h"

namespace morvane_test {
namespace {

using Zarn::Morvane::Suggestion;
using Zarn::Morvane::SuggestOptions;

cv::Mat cat() {
  return read_picture(std::string(MORVANE_TEST_DATA) + "/chelsea.png");
}

TEST(SuggestAnswers, IdenticalImagesGiveTheIdentityWarp) {
  const cv::Mat photo = cat();
  const Suggestion s = suggest(photo, photo);
  // Asserted first, because with no curves the loops below would compare nothing and pass.
  ASSERT_GT(s.source.curves.size(), 20u) << s.message;
  for (size_t i = 0; i < s.source.curves.size(); ++i)
    for (size_t j = 0; j < s.source.curves[i].points.size(); ++j) {
      const auto& a = s.source.curves[i].points[j];
      // Curves and points pair up by index, so the destination is read with the source's i and j.
      const auto& b = s.destination.curves[i].points[j];
      EXPECT_EQ(a.x, b.x) << i << "." << j;
      EXPECT_EQ(a.y, b.y) << i << "." << j;
    }
  // The geometry takes non-const pointers, so the sets are copied out of the const suggestion.
  Zarn::Morvane::StrokeSet source = s.source, destination = s.destination;
  Zarn::Morvane::WarpGeo geo{nullptr, nullptr};
  geo.src_curves = &source;
  geo.dst_curves = &destination;
  Zarn::Morvane::build_correspondences(geo);
  // Starts on a pixel centre and covers the whole frame, including parts outside the curves. For a
  // 451 x 300 picture that is 27 x 24 = 648 positions.
  for (double y = 0.5; y < photo.rows; y += 13)
    for (double x = 0.5; x < photo.cols; x += 17) {
      const Zarn::Morvane::MappedPoint m = Zarn::Morvane::map_point(geo, x, y);
      // Exact equality is meant: with equal curves on both sides the offset has to be exactly
      // zero, without rounding. ASSERT stops at the first miss, where EXPECT could report
      // hundreds.
      ASSERT_EQ(m.x, x);
      ASSERT_EQ(m.y, y);
    }
}

TEST(SuggestAnswers, NothingInCommonGivesNoPairsAndSaysSo) {
  struct Case {
    const char* name;
    cv::Mat a, b;
  };
  const cv::Mat photo = cat();
  // The noise pictures have different seeds, because equal seeds and sizes would give identical
  // images, which do match. The flat grey has no detail at all, and both orders of noise and
  // photograph are tried.
  const Case cases[] = {
      {"noise against the photograph", noise(photo.cols, photo.rows, 3, 7), photo},
      {"the photograph against noise", photo, noise(photo.cols, photo.rows, 3, 8)},
      {"grey noise against other noise", noise(640, 480, 1, 9), noise(640, 480, 1, 10)},
      {"the cat against a coffee cup", photo,
       read_picture(std::string(MORVANE_TEST_DATA) + "/coffee.png")},
      {"a flat grey against the photograph", cv::Mat(photo.size(), CV_32FC3, cv::Scalar::all(0.5)),
       photo},
  };
  for (const Case& c : cases) {
    const Suggestion s = suggest(c.a, c.b);
    EXPECT_EQ(s.source.curves.size(), 0u) << c.name << ": " << s.message;
    // Both sets are checked, so a refusal cannot leave curves on one side without partners.
    EXPECT_EQ(s.destination.curves.size(), 0u) << c.name;
    EXPECT_NE(s.message.find("No curves suggested"), std::string::npos)
        << c.name << ": " << s.message;
    EXPECT_NE(s.message.find("too few features in common"), std::string::npos) << s.message;
  }
}

TEST(SuggestAnswers, MaxPairsBoundsTheCurvePairs) {
  const cv::Mat photo = cat();
  const cv::Mat moved = warped(photo, thin_plate_field(photo.cols, photo.rows));
  for (size_t most : {1u, 5u, 40u}) {
    SuggestOptions options;
    options.max_pairs = most;
    const Suggestion s = suggest(photo, moved, options);
    // Even a limit of 1 has to leave one pair, so the limit must not turn a good match into a
    // refusal.
    EXPECT_GE(s.source.curves.size(), 1u) << s.message;
    EXPECT_LE(s.source.curves.size(), most) << s.message;
    // The matches are held to the limit as well as the curves made from them.
    EXPECT_LE(s.feature_matches, most);
  }
}

// The curve pairs whose match moves a quarter of its distance to the frame's edge or more.
size_t folding_near_edge(const Suggestion& s, double width, double height) {
  size_t count = 0;
  for (size_t i = 0; i < s.source.curves.size(); ++i) {
    // Judges a curve by its first point and that point's partner at the same index.
    const auto& a = s.source.curves[i].points[0];
    const auto& b = s.destination.curves[i].points[0];
    const double move = std::hypot(b.x - a.x, b.y - a.y);
    // Takes the nearest of the four edges. A match 40 pixels from it that moves 13 counts, as 13
    // >= 10; at 60 pixels the limit is 15 and it does not. The braces give std::min values of one
    // type.
    count += move >= 0.25 * std::min({double{a.x}, double{a.y}, width - a.x, height - a.y});
  }
  return count;
}

TEST(SuggestAnswers, PinnedBorderLeavesOutMatchesThatWouldFoldAtTheEdge) {
  const cv::Mat photo = cat();
  // A shift of 13 pixels: near a pinned edge the warp would have to fold.
  const Field shift = [](double x, double y) { return Position{x - 12, y + 5}; };
  // The copy shows at p what the photograph has at p + (-12, 5), so features move by (12, -5), a
  // distance of 13. Matches within 52 pixels of an edge therefore count as folding.
  const cv::Mat moved = warped(photo, shift);
  SuggestOptions options;
  const Suggestion free = suggest(photo, moved, options);
  // The control run: if the unpinned suggestion had no such match, finding none in the pinned one
  // would prove nothing.
  ASSERT_GT(folding_near_edge(free, photo.cols, photo.rows), 0u)
      << "the fixture has no match near the edge";
  options.pinned_border = true;
  const Suggestion pinned = suggest(photo, moved, options);
  // Guards the zero below, which an empty suggestion would also give.
  ASSERT_GT(pinned.source.curves.size(), 0u) << pinned.message;
  EXPECT_EQ(folding_near_edge(pinned, photo.cols, photo.rows), 0u);
}

// MORVANE_FACE_MODEL set for the life of the guard, then unset again.
struct FaceModelAt {
  explicit FaceModelAt(const char* path) { setenv("MORVANE_FACE_MODEL", path, 1); }
  // Runs on every way out of the test, also when an exception or a failed ASSERT ends it early.
  ~FaceModelAt() { unsetenv("MORVANE_FACE_MODEL"); }
};

TEST(SuggestAnswers, FacesWithoutTheModelSayWhatToInstall) {
  // Has to be in place before faces_available and suggest, which must both report the missing
  // model.
  const FaceModelAt missing("/nonexistent/shape_predictor_68_face_landmarks.dat");
  std::string why;
  EXPECT_FALSE(Zarn::Morvane::faces_available(&why));
  EXPECT_NE(why.find("apt-get install libdlib-"), std::string::npos) << why;
  const cv::Mat photo = cat();
  SuggestOptions options;
  options.faces = true;
  try {
    suggest(photo, photo, options);
    ADD_FAILURE() << "faces were suggested without the model";
  } catch (const Zarn::Morvane::SuggestError& e) {
    // The exception has to carry the same text that faces_available gave, so a caller sees one
    // explanation by either route.
    EXPECT_EQ(std::string(e.what()), why);
  }
}

TEST(SuggestAnswers, AnImageWithoutPixelsIsRefused) {
  // A plane without pixels is tried with a 0 x 0 frame and a 10 x 10 one together, and the call
  // has to throw the library's own error type.
  const Zy::Image::ImagePlane none;
  EXPECT_THROW(Zarn::Morvane::suggest_curves({none, 0, 0}, {none, 10, 10}), Zy::Image::Error);
}

}  // namespace
}  // namespace morvane_test
