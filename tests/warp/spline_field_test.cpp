// SPDX-License-Identifier: Apache-2.0
// The splines' fast field against the literal term-by-term sums, for fitted
// warps of 10 to 20,000 correspondences in scattered and curve-shaped
// layouts, with positions close together and far outside the frame. Each
// case reports the worst error it found as a test property
// (worst_error_px) and must stay within 1e-5 pixels everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "warp/spline_field.h"
#include "warp/spline_pair.h"

namespace Zy::Math {
namespace {

using Zy::Image::Vector3;

constexpr double kWidth = 1920, kHeight = 1080;
// What the field is built for, and what every mapped position must meet.
constexpr double kTolerance = 1e-6;
constexpr double kContract = 1e-5;

enum class Layout { Scattered, Curves, ClosePairs, FarOutside };

struct FieldCase {
  size_t count;
  Layout layout;
};

std::string layout_name(Layout layout) {
  switch (layout) {
    case Layout::Scattered:
      return "scattered";
    case Layout::Curves:
      return "curves";
    case Layout::ClosePairs:
      return "close_pairs";
    case Layout::FarOutside:
      return "far_outside";
  }
  return "";
}

void PrintTo(const FieldCase& c, std::ostream* out) {
  *out << c.count << "_" << layout_name(c.layout);
}

// A smooth displacement whose value says where it was taken.
Vector3 with_x_value(float x, float y) {
  return {x, y, 20.0f * std::sin(y / 400.0f) - 0.02f * x + 3.0f * std::cos(x / 97.0f)};
}
Vector3 with_y_value(float x, float y) {
  return {x, y, 12.0f * std::cos(x / 500.0f) + 0.01f * y - 4.0f * std::sin(y / 61.0f)};
}

// n correspondences of the layout; both lists at the same positions.
void make_layout(const FieldCase& c, std::vector<Vector3>& xs, std::vector<Vector3>& ys) {
  std::mt19937 rng(static_cast<unsigned>(c.count) * 7 + static_cast<unsigned>(c.layout));
  std::uniform_real_distribution<float> ux(0.0f, static_cast<float>(kWidth));
  std::uniform_real_distribution<float> uy(0.0f, static_cast<float>(kHeight));
  std::vector<std::pair<float, float>> p;
  if (c.layout == Layout::Scattered) {
    for (size_t i = 0; i < c.count; ++i) p.emplace_back(ux(rng), uy(rng));
  } else {
    // Closed curves of 80 samples, wavy ellipses of different sizes over the
    // frame, as curves sampled at a curve resolution would give.
    const size_t curves = std::max<size_t>(1, c.count / 80);
    for (size_t i = 0; i < c.count; ++i) {
      const size_t k = i % curves;
      const float t = 6.2831853f * static_cast<float>(i / curves) /
                      static_cast<float>((c.count + curves - 1) / curves);
      std::mt19937 shape(static_cast<unsigned>(k));
      const float cx = 100.0f + std::uniform_real_distribution<float>(0.0f, 1720.0f)(shape);
      const float cy = 80.0f + std::uniform_real_distribution<float>(0.0f, 920.0f)(shape);
      const float rx = std::uniform_real_distribution<float>(20.0f, 200.0f)(shape);
      const float ry = std::uniform_real_distribution<float>(15.0f, 150.0f)(shape);
      p.emplace_back(cx + rx * std::cos(t) * (1.0f + 0.1f * std::sin(5.0f * t)),
                     cy + ry * std::sin(t));
    }
  }
  if (c.layout == Layout::ClosePairs) {
    // Every tenth position gets a partner a hundredth of a pixel away.
    const size_t pairs = p.size() / 10;
    for (size_t i = 0; i < pairs; ++i)
      p[10 * i + 1] = {p[10 * i].first + 0.01f, p[10 * i].second + 0.004f};
  }
  if (c.layout == Layout::FarOutside) {
    // Some positions thousands to a hundred thousand pixels out, all around.
    const float far[][2] = {
        {-5e3f, 500}, {3e4f, -2e4f}, {1e5f, 7e4f}, {900, -4e4f}, {-2e5f, -1e5f}};
    for (size_t i = 0; i < std::min<size_t>(5, p.size() / 2); ++i)
      p[2 * i] = {far[i][0], far[i][1]};
  }
  xs.clear();
  ys.clear();
  for (const auto& [x, y] : p) {
    xs.push_back(with_x_value(x, y));
    ys.push_back(with_y_value(x, y));
  }
}

// The literal radial sums: the splines' values without their affine parts.
void literal(const Spline& x, const Spline& y, double px, double py, double out[2]) {
  const PairValue v = evaluate_shared(x, y, px, py);
  out[0] = v.x - affine_part(x, px, py);
  out[1] = v.y - affine_part(y, px, py);
}

class FieldAgreesWithTheLiteralSums : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldAgreesWithTheLiteralSums, EverywhereInTheFrame) {
  const FieldCase& c = GetParam();
#ifdef MORVANE_INSTRUMENTED
  if (c.count > 3200) GTEST_SKIP() << "fits this large are left to the uninstrumented build";
#endif
  Spline x, y;
  make_layout(c, x.points, y.points);
  ASSERT_TRUE(fit_spline_pair(x, y));
  const FieldRegion frame{-8.0, -8.0, kWidth + 8.0, kHeight + 8.0};
  SplinePairField field;
  field.build(x, y, frame, kTolerance);
  ASSERT_FALSE(field.empty());
  // The proven part: the truncation bound of every leaf.
  EXPECT_LE(field.error_bound(), kTolerance);

  double worst = 0.0;
  const auto check = [&](double px, double py, const double got[2]) {
    double want[2];
    literal(x, y, px, py, want);
    for (int k = 0; k < 2; ++k) {
      const double error = std::abs(got[k] - want[k]);
      if (!(error <= worst)) worst = error;  // NaN shows as the worst
    }
  };
  // Every seventh pixel centre of every seventh row through the row
  // evaluation, and each the same bits as alone.
  std::vector<double> row_x;
  for (double px = 0.5; px < kWidth; px += 7.0) row_x.push_back(px);
  std::vector<double> sums(2 * row_x.size());
  std::unique_ptr<bool[]> covered(new bool[row_x.size()]);
  for (double py = 0.5; py < kHeight; py += 7.0) {
    field.radial_sums_row(row_x.data(), row_x.size(), py, sums.data(), covered.get());
    for (size_t i = 0; i < row_x.size(); ++i) {
      ASSERT_TRUE(covered[i]) << row_x[i] << "," << py;
      double alone[2];
      ASSERT_TRUE(field.radial_sums(row_x[i], py, alone));
      ASSERT_EQ(alone[0], sums[2 * i]) << row_x[i] << "," << py;
      ASSERT_EQ(alone[1], sums[2 * i + 1]) << row_x[i] << "," << py;
      check(row_x[i], py, alone);
    }
  }
  // Anywhere in the region, and at and right next to the correspondences.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> ux(frame.x0, frame.x1), uy(frame.y0, frame.y1);
  std::uniform_real_distribution<double> nudge(-1.0, 1.0);
  std::vector<std::pair<double, double>> positions;
  for (int i = 0; i < 4000; ++i) positions.emplace_back(ux(rng), uy(rng));
  for (size_t i = 0; i < x.points.size(); i += std::max<size_t>(1, x.points.size() / 1000)) {
    const double px = x.points[i].x, py = x.points[i].y;
    positions.emplace_back(px, py);
    positions.emplace_back(px + 1e-3 * nudge(rng), py + 1e-3 * nudge(rng));
    positions.emplace_back(px + nudge(rng), py + nudge(rng));
  }
  for (const auto& [px, py] : positions) {
    double got[2];
    if (!field.radial_sums(px, py, got)) {
      EXPECT_FALSE(px >= frame.x0 && px <= frame.x1 && py >= frame.y0 && py <= frame.y1)
          << px << "," << py << " is in the region";
      continue;
    }
    check(px, py, got);
  }
  RecordProperty("worst_error_px", std::to_string(worst));
  std::printf("%zu correspondences, %s: worst position error %.3g px (bound %.3g), %zu leaves\n",
              c.count, layout_name(c.layout).c_str(), worst, field.error_bound(), field.leaves());
  EXPECT_LE(worst, kContract);
}

std::vector<FieldCase> field_cases() {
  std::vector<FieldCase> cases;
  for (const size_t n : {10, 200, 3200, 20000})
    for (const Layout l :
         {Layout::Scattered, Layout::Curves, Layout::ClosePairs, Layout::FarOutside})
      cases.push_back({n, l});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(SplineField, FieldAgreesWithTheLiteralSums,
                         ::testing::ValuesIn(field_cases()), [](const auto& info) {
                           return std::to_string(info.param.count) + "_" +
                                  layout_name(info.param.layout);
                         });

}  // namespace
}  // namespace Zy::Math
