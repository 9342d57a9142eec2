// SPDX-License-Identifier: Apache-2.0
// Inside the tracker: one curve followed from frame to frame. Its samples
// are tracked with pyramidal Lucas-Kanade and checked forward and backward,
// matched again against the reference frame's picture to keep them from
// drifting, and fitted with one robust motion; each control point then
// moves with that motion plus what its own neighbourhood moved beyond it,
// and its tangents turn with the motion's local linear part.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "curve_samples.h"
#include "grey_frame.h"
#include "motion_fit.h"
#include "track_request.h"

namespace Zarn::Morvane {

class CurveFollower {
 public:
  // `reference` is curve `curve` (counted from 0) at `reference_frame`, in
  // curve coordinates.
  CurveFollower(int curve, const Stroke& reference, const GreyFrame& reference_frame,
                const TrackSettings& settings);

  // Follows the curve from `previous` into `next`, the frame after it in the
  // direction of the track. Returns false when the confidence rule stops the
  // curve: its shape stays that of `previous` and stop() says why; once
  // stopped it takes no more steps.
  bool step(const GreyFrame& reference, const GreyFrame& previous, const GreyFrame& next);

  bool stopped() const { return stop_.has_value(); }
  const std::optional<CurveStop>& stop() const { return stop_; }
  // The curve at the last frame it was followed into, in curve coordinates.
  const Stroke& shape() const { return shape_; }
  // Of the last step: the samples in all, and those not followed reliably,
  // whose places followed the rest of the curve.
  size_t sample_count() const { return samples_.samples.size(); }
  size_t lost() const { return lost_; }

 private:
  struct Measured {
    std::vector<bool> found;  // per sample: a reliable position in the next frame
    std::vector<Point2> at;
    std::vector<double> error;  // the forward-backward error of what was found, or infinity
  };

  // Frame to frame: where the samples went, and the prediction of every
  // sample by the frame's motion.
  void track_between(const GreyFrame& previous, const GreyFrame& next, Measured& measured,
                     std::vector<Point2>& predicted) const;
  // The samples matched against the reference frame's picture of the curve,
  // warped onto the prediction; found ones replace the frame-to-frame ones.
  void reanchor(const GreyFrame& reference, const GreyFrame& next,
                const std::vector<Point2>& predicted, Measured& measured) const;
  // The mean of the residuals within a control point's neighbourhood of
  // `along`, weighted by distance along the curve; zero with none there.
  Point2 neighbourhood_residual(double along, const std::vector<Point2>& residual,
                                const std::vector<bool>& has) const;
  void stop_at(int last_good, int failed, std::string reason);

  int curve_;
  TrackSettings settings_;
  CurveSamples samples_;            // at the reference frame, in image coordinates
  std::vector<Point2> ref_points_;  // the control points there, in image coordinates
  Stroke reference_;                // the curve there, in curve coordinates
  std::vector<Point2> current_;     // every sample at the last frame followed into
  Stroke shape_;
  int steps_ = 0;
  int frame_ = 0;  // the last frame followed into
  size_t lost_ = 0;
  std::optional<CurveStop> stop_;
};

}  // namespace Zarn::Morvane
