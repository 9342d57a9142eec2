// SPDX-License-Identifier: Apache-2.0
// One curve followed through the frames.
#include "curve_follower.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>

namespace Zarn::Morvane {

namespace {

// Moves one curve from frame to frame by combining a single fitted motion with smoothed local
// corrections. A step measures where the samples went, at set intervals replaces those positions
// with matches against the reference picture, fits a motion from the reference positions to the
// measured ones, and rebuilds the samples and control points from it. The reference positions stay
// fixed after construction, while current_, shape_, lost_ and frame_ change together once both
// confidence checks pass. Callers must feed consecutive frames, because current_ is taken to lie
// in the frame passed as previous.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Sub-pixel accuracy needs more and finer iterations than OpenCV's default.
const cv::TermCriteria kCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 40, 0.001);
// A re-anchoring match starts from the frame-to-frame estimate, a fraction
// of a pixel off: full size alone covers it, with no pyramid above.
constexpr int kReanchorLevels = 0;
// How far along the curve, in segments, a hidden neighbourhood looks for
// followed samples on either side.
constexpr double kGapReach = 2.0;

bool finite(Point2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

std::vector<cv::Point2f> to_cv(const std::vector<Point2>& points, Point2 origin = {}) {
  std::vector<cv::Point2f> out;
  out.reserve(points.size());
  for (const Point2& p : points)
    out.emplace_back(static_cast<float>(p.x - origin.x), static_cast<float>(p.y - origin.y));
  return out;
}

Point2 from_cv(const cv::Point2f& p, Point2 origin = {}) {
  return {double{p.x} + origin.x, double{p.y} + origin.y};
}

// Whether a motion is affine: its last row is 0 0 1.
bool affine(const Motion& motion) {
  return motion.m[6] == 0.0 && motion.m[7] == 0.0 && motion.m[8] == 1.0;
}

std::string pixels(double value) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(2) << value << " px";
  return text.str();
}

// Takes a copy because nth_element reorders it. With an even count the upper of the two middle
// values is returned, so 1, 2, 3, 4 gives 3; an empty list gives infinity.
double median(std::vector<double> values) {
  if (values.empty()) return kInfinity;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

CurveFollower::CurveFollower(int curve, const Stroke& reference, const GreyFrame& reference_frame,
                             const TrackSettings& settings)
    : curve_(curve),
      settings_(settings),
      samples_(sample_curve(reference, settings.sample_spacing, settings.min_segment_samples)),
      reference_(reference),
      shape_(reference),
      frame_(reference_frame.frame) {
  // Sampling happens in curve coordinates and the positions are converted in place afterwards.
  // current_ keeps the order of samples_.samples, and later code pairs the two by index.
  for (CurveSample& sample : samples_.samples) {
    sample.position = reference_frame.to_image(sample.position);
    current_.push_back(sample.position);
  }
  for (const ControlPoint& p : reference.points)
    ref_points_.push_back(reference_frame.to_image({p.x, p.y}));
}

void CurveFollower::track_between(const GreyFrame& previous, const GreyFrame& next,
                                  Measured& measured, std::vector<Point2>& predicted) const {
  const size_t n = current_.size();
  const std::vector<cv::Point2f> start = to_cv(current_);
  std::vector<cv::Point2f> ahead, back;
  std::vector<uchar> found_ahead, found_back;
  std::vector<float> eigen_ahead, eigen_back;
  const cv::Size window(settings_.window, settings_.window);
  cv::calcOpticalFlowPyrLK(previous.pyramid, next.pyramid, start, ahead, found_ahead, eigen_ahead,
                           window, settings_.pyramid_levels, kCriteria,
                           cv::OPTFLOW_LK_GET_MIN_EIGENVALS, settings_.min_eigenvalue);
  // The backward pass starts from where the forward pass ended, and a sample's error is how far it
  // lands from its start. A sample at (100, 50) that comes back to (100.3, 50.4) has an error of
  // 0.5.
  cv::calcOpticalFlowPyrLK(next.pyramid, previous.pyramid, ahead, back, found_back, eigen_back,
                           window, settings_.pyramid_levels, kCriteria,
                           cv::OPTFLOW_LK_GET_MIN_EIGENVALS, settings_.min_eigenvalue);
  measured.found.assign(n, false);
  measured.at.assign(n, Point2{});
  measured.error.assign(n, kInfinity);
  std::vector<size_t> candidates;
  std::vector<Point2> from, to;
  for (size_t i = 0; i < n; ++i) {
    if (!found_ahead[i] || !found_back[i]) continue;
    const Point2 at = from_cv(ahead[i]);
    const double error = distance(from_cv(back[i]), current_[i]);
    if (!finite(at) || !std::isfinite(error)) continue;
    // Stored before the limit is tested, so a sample that misses it still brings its real error
    // into the median in step() while staying unfound.
    measured.at[i] = at;
    measured.error[i] = error;
    if (error > settings_.max_sample_error) continue;
    candidates.push_back(i);
    from.push_back(current_[i]);
    to.push_back(at);
  }
  // Without a fit the prediction is that nothing moved, and no sample counts as found; reanchor()
  // can still start from these places.
  predicted = current_;
  const std::optional<MotionFit> fit =
      fit_motion(settings_.motion, from, to, settings_.motion_threshold);
  if (!fit) return;
  for (size_t i = 0; i < n; ++i) {
    const Point2 moved = fit->motion.apply(current_[i]);
    if (finite(moved)) predicted[i] = moved;
  }
  for (size_t k = 0; k < candidates.size(); ++k)
    if (fit->inliers[k]) measured.found[candidates[k]] = true;
}

void CurveFollower::reanchor(const GreyFrame& reference, const GreyFrame& next,
                             const std::vector<Point2>& predicted, Measured& measured) const {
  std::vector<Point2> from;
  for (const CurveSample& sample : samples_.samples) from.push_back(sample.position);
  const MotionModel model =
      settings_.motion == MotionModel::Perspective ? MotionModel::Perspective : MotionModel::Affine;
  const std::optional<MotionFit> fit = fit_motion(model, from, predicted, settings_.max_bend);
  if (!fit) return;

  // Only the part of the frame around the prediction is warped and matched.
  const std::vector<cv::Point2f> guessed = to_cv(predicted);
  cv::Rect area = cv::boundingRect(guessed);
  const int pad = 2 * settings_.window + 4;
  area.x -= pad, area.y -= pad, area.width += 2 * pad, area.height += 2 * pad;
  // Clipped before the origin is read, so that origin is the corner of the crop actually cut. A
  // curve predicted wholly outside the frame leaves nothing to match, and the frame-to-frame
  // measurements stand.
  area &= cv::Rect(0, 0, next.image.cols, next.image.rows);
  if (area.empty()) return;
  const Point2 origin{static_cast<double>(area.x), static_cast<double>(area.y)};

  // The reference picture moved by the curve's motion so far, so that its
  // patches look as the current frame's do: what is left is the small
  // residual that a translation-only match measures without bias.
  const std::array<double, 9>& m = fit->motion.m;
  cv::Mat warped;
  if (affine(fit->motion)) {
    // warpAffine inverts this forward matrix itself. Subtracting the origin puts the result in the
    // crop's own pixels: with no turn or scaling, m[2] = 5 and origin.x = 100, reference x 110
    // goes to 115 in the frame and 15 in the crop.
    const cv::Mat to_area =
        (cv::Mat_<double>(2, 3) << m[0], m[1], m[2] - origin.x, m[3], m[4], m[5] - origin.y);
    cv::warpAffine(reference.image, warped, to_area, area.size(), cv::INTER_LINEAR,
                   cv::BORDER_REPLICATE);
  } else {
    // The division by the third row comes after this matrix, so origin times that row is
    // subtracted from the first two; dividing then leaves exactly the origin taken off.
    const cv::Mat to_area = (cv::Mat_<double>(3, 3) << m[0] - origin.x * m[6],
                             m[1] - origin.x * m[7], m[2] - origin.x * m[8], m[3] - origin.y * m[6],
                             m[4] - origin.y * m[7], m[5] - origin.y * m[8], m[6], m[7], m[8]);
    cv::warpPerspective(reference.image, warped, to_area, area.size(), cv::INTER_LINEAR,
                        cv::BORDER_REPLICATE);
  }
  const cv::Mat current = next.image(area);

  const size_t n = from.size();
  std::vector<Point2> warped_at(n), guess(n);
  for (size_t i = 0; i < n; ++i) {
    warped_at[i] = fit->motion.apply(from[i]);
    guess[i] = measured.found[i] ? measured.at[i] : predicted[i];
  }
  const std::vector<cv::Point2f> start = to_cv(warped_at, origin);
  std::vector<cv::Point2f> ahead = to_cv(guess, origin), back;
  std::vector<uchar> found_ahead, found_back;
  std::vector<float> eigen_ahead, eigen_back;
  const cv::Size window(settings_.window, settings_.window);
  // OPTFLOW_USE_INITIAL_FLOW makes the search begin at what ahead already holds, which is then
  // overwritten with the result; without the flag the guess would be ignored.
  cv::calcOpticalFlowPyrLK(
      warped, current, start, ahead, found_ahead, eigen_ahead, window, kReanchorLevels, kCriteria,
      cv::OPTFLOW_USE_INITIAL_FLOW | cv::OPTFLOW_LK_GET_MIN_EIGENVALS, settings_.min_eigenvalue);
  cv::calcOpticalFlowPyrLK(current, warped, ahead, back, found_back, eigen_back, window,
                           kReanchorLevels, kCriteria, cv::OPTFLOW_LK_GET_MIN_EIGENVALS,
                           settings_.min_eigenvalue);
  for (size_t i = 0; i < n; ++i) {
    if (!found_ahead[i] || !found_back[i]) continue;
    const Point2 at = from_cv(ahead[i], origin);
    // The way back ends in the warped picture, so it is compared with warped_at and not with the
    // reference position. The negated <= below also rejects a NaN error.
    const double error = distance(from_cv(back[i], origin), warped_at[i]);
    if (!finite(at) || !(error <= settings_.max_sample_error)) continue;
    // A match here can bring back a sample that track_between() lost; one that fails here keeps
    // its frame-to-frame result.
    measured.found[i] = true;
    measured.at[i] = at;
    measured.error[i] = error;
  }
}

Point2 CurveFollower::neighbourhood_residual(double along, const std::vector<Point2>& residual,
                                             const std::vector<bool>& has) const {
  Point2 sum;
  double weights = 0;
  for (size_t i = 0; i < residual.size(); ++i) {
    if (!has[i]) continue;
    // Residuals of 1 and 2 at distances 0.5 and 0.25 weigh 0.5 and 0.75, which gives (0.5 + 1.5) /
    // 1.25 = 1.6.
    const double w =
        neighbourhood_weight(along_distance(samples_, along, samples_.samples[i].along));
    sum = sum + residual[i] * w;
    weights += w;
  }
  if (weights > 0) return sum * (1.0 / weights);
  // A neighbourhood hidden whole (something in front of it) takes what the
  // nearest followed samples on either side moved beyond the motion,
  // interpolated along the curve, so the footage's bend carries on across it.
  double before = -kGapReach, after = kGapReach;
  Point2 at_before, at_after;
  bool has_before = false, has_after = false;
  for (size_t i = 0; i < residual.size(); ++i) {
    if (!has[i]) continue;
    // Followed samples seen here lie at least one segment away, as a nearer one would have had
    // weight above. The strict comparisons keep the closest on either side and leave out those at
    // kGapReach or beyond.
    const double d = along_offset(samples_, along, samples_.samples[i].along);
    if (d < 0 && d > before) before = d, at_before = residual[i], has_before = true;
    if (d > 0 && d < after) after = d, at_after = residual[i], has_after = true;
  }
  // With neighbours at -1.5 and 1 the fraction is 1.5 / 2.5 = 0.6, so residuals of 0 and 5 give 3.
  if (has_before && has_after)
    return at_before + (at_after - at_before) * (-before / (after - before));
  if (has_before) return at_before;
  if (has_after) return at_after;
  return {};
}

void CurveFollower::stop_at(int last_good, int failed, std::string reason) {
  stop_ = CurveStop{curve_, last_good, failed, std::move(reason)};
}

bool CurveFollower::step(const GreyFrame& reference, const GreyFrame& previous,
                         const GreyFrame& next) {
  if (stop_) return false;
  const size_t n = current_.size();
  Measured measured;
  std::vector<Point2> predicted;
  track_between(previous, next, measured, predicted);
  // Counted before the test, so with reanchor_every = 5 the fifth and tenth steps are matched
  // against the reference. Zero or less turns that off, and the check also keeps the remainder
  // from dividing by zero.
  ++steps_;
  if (settings_.reanchor_every > 0 && steps_ % settings_.reanchor_every == 0)
    reanchor(reference, next, predicted, measured);

  // The curve's motion from the reference frame, over what was found.
  std::vector<size_t> found;
  std::vector<Point2> from, to;
  for (size_t i = 0; i < n; ++i) {
    if (!measured.found[i]) continue;
    found.push_back(i);
    from.push_back(samples_.samples[i].position);
    to.push_back(measured.at[i]);
  }
  // Going straight from the reference positions to the new frame keeps the fitting errors of
  // earlier steps from adding up.
  const std::optional<MotionFit> fit = fit_motion(settings_.motion, from, to, settings_.max_bend);
  std::vector<bool> reliable(n, false);
  size_t reliable_count = 0;
  if (fit)
    for (size_t k = 0; k < found.size(); ++k)
      if (fit->inliers[k]) reliable[found[k]] = true, ++reliable_count;

  const double share = static_cast<double>(reliable_count) / static_cast<double>(n);
  // The zero test stops the curve even if min_reliable_share is 0. It also covers a failed fit, so
  // past this point fit holds a value.
  if (reliable_count == 0 || share < settings_.min_reliable_share) {
    // The share is rounded down so that a near miss does not read as the limit: 0.599 against 0.6
    // is reported as 59% and 60%.
    std::ostringstream why;
    why << "only " << reliable_count << " of " << n << " samples ("
        << static_cast<int>(std::floor(share * 100.0))
        << "%) could be followed reliably into frame " << next.frame << ", fewer than "
        << static_cast<int>(std::round(settings_.min_reliable_share * 100.0)) << "%";
    stop_at(frame_, next.frame, why.str());
    return false;
  }
  // Lost samples take part too. Those with no usable flow count as infinity, so when that is two
  // samples of four the median is infinite and the reason says unknown.
  const double error = median(measured.error);
  if (!(error <= settings_.max_curve_error)) {
    stop_at(frame_, next.frame,
            "the median forward-backward error of its samples into frame " +
                std::to_string(next.frame) + " is " +
                (std::isfinite(error) ? pixels(error) : std::string("unknown")) + ", above " +
                pixels(settings_.max_curve_error));
    return false;
  }

  const Motion& motion = fit->motion;
  std::vector<Point2> residual(n);
  for (size_t i = 0; i < n; ++i)
    if (reliable[i]) residual[i] = measured.at[i] - motion.apply(samples_.samples[i].position);
  // Even a reliable sample goes to the motion plus its neighbourhood's mean residual, not to its
  // own measurement, which evens out single bad matches.
  for (size_t i = 0; i < n; ++i)
    current_[i] = motion.apply(samples_.samples[i].position) +
                  neighbourhood_residual(samples_.samples[i].along, residual, reliable);
  // Positions come from the moved samples, but tangents are turned afresh from the reference ones,
  // so rounding to float does not pile up over the frames.
  for (size_t j = 0; j < ref_points_.size(); ++j) {
    const ControlPoint& was = reference_.points[j];
    ControlPoint& p = shape_.points[j];
    const Point2 at = next.to_curve(current_[samples_.point_samples[j]]);
    const Point2 in = motion.turn(ref_points_[j], {was.in_dx, was.in_dy});
    const Point2 out = motion.turn(ref_points_[j], {was.out_dx, was.out_dy});
    p.x = static_cast<float>(at.x), p.y = static_cast<float>(at.y);
    p.in_dx = static_cast<float>(in.x), p.in_dy = static_cast<float>(in.y);
    p.out_dx = static_cast<float>(out.x), p.out_dy = static_cast<float>(out.y);
  }
  lost_ = n - reliable_count;
  frame_ = next.frame;
  return true;
}

}  // namespace Zarn::Morvane
