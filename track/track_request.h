// SPDX-License-Identifier: Apache-2.0
// What a curve track is asked to do, how it tells its caller how far it got,
// and what it gives back: the types that the command line, the viewer and
// the Python module share. No OpenCV here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Zy/Image/Error.h"

namespace Zarn::Morvane {

// A fault of the request or of the footage that stops the whole track (a
// bad option, a frame that cannot be read, nothing to track); the message is
// one sentence naming the node, knob, curve, frame or file. Nothing is left
// changed when it is thrown.
class TrackError : public Zy::Image::Error {
 public:
  using Error::Error;
};

// The motion fitted to each curve's samples from frame to frame, and from
// the reference frame to each frame: it moves the curve's points and turns
// their tangents.
enum class MotionModel { Translation, Similarity, Affine, Perspective };

// "translation", "similarity", "affine", "perspective".
const char* motion_model_name(MotionModel model);
// The model of that name; throws TrackError naming the text and the choices.
MotionModel parse_motion_model(const std::string& name);

enum class TrackDirection {
  Forward,   // from the first frame of the range to the last
  Backward,  // from the last frame to the first
  Between,   // both, from the keys at either end, cross-faded onto both
};

// The tracker's tuning; docs/track.md explains each. The tests hold the
// defaults to their targets from 240 x 135 to 1920 x 1080.
struct TrackSettings {
  MotionModel motion = MotionModel::Affine;
  // Samples along each segment: one at least every `sample_spacing` pixels,
  // and never fewer than `min_segment_samples` (the control point included).
  double sample_spacing = 8.0;
  int min_segment_samples = 4;
  // Lucas-Kanade: the window's side in pixels and the pyramid's levels above
  // full size.
  int window = 21;
  int pyramid_levels = 3;
  // A sample is followed reliably into a frame when its window has detail
  // in two directions (the smallest eigenvalue of its gradient matrix per
  // window pixel, of 8-bit grey, reaches `min_eigenvalue`), its
  // forward-backward error is at most `max_sample_error` pixels and it fits
  // the curve's motion into that frame within `motion_threshold` pixels.
  double min_eigenvalue = 1e-4;
  double max_sample_error = 1.0;
  double motion_threshold = 1.0;
  // How far a sample may lie from its curve's motion from the reference
  // frame and still shape its control points: the footage's non-rigid give.
  // Samples further off are taken as mistracked.
  double max_bend = 4.0;
  // The confidence rule: a curve stops at its last good frame when fewer
  // than `min_reliable_share` of its samples are followed reliably, or when
  // the median forward-backward error of its samples exceeds
  // `max_curve_error` pixels.
  double min_reliable_share = 0.5;
  double max_curve_error = 0.5;
  // Drift: every `reanchor_every` frames each curve is matched again against
  // the reference frame's picture of it (0: never).
  int reanchor_every = 1;
};

struct TrackRequest {
  int first = 1;  // the range of frames, first < last
  int last = 1;
  TrackDirection direction = TrackDirection::Forward;
  // The curves to track, counted from 0 (curve 1 in the user's words is 0);
  // empty: every curve with points.
  std::vector<int> curves;
  // Keys the knob holds inside the range are replaced only when this is set;
  // otherwise they stay as they are and the track goes on through them.
  bool replace_keys = false;
  TrackSettings settings;
};

// Reads a list of curves in the user's words, "1,3" or "2-4,7" (numbers from
// 1), into indices from 0, in ascending order without repeats. Throws
// TrackError naming the text.
std::vector<int> parse_curve_list(const std::string& text);

// How a running track reports and is stopped. Both are called on the thread
// that runs the track, between frames.
struct TrackObserver {
  // Frames tracked so far and the frames to track in all (a track between
  // keys tracks the range twice), and the frame just tracked into.
  std::function<void(int done, int total, int frame)> progress;
  // Answers true to cancel: the track then ends at the next frame, and its
  // result is marked cancelled and holds nothing to apply.
  std::function<bool()> cancelled;
};

// A curve whose tracking the confidence rule stopped.
struct CurveStop {
  int curve = 0;            // counted from 0
  int last_good_frame = 0;  // its shape holds from here to the end of the run
  int failed_frame = 0;     // the frame it could not be followed into
  std::string reason;       // why, a clause: "only 12 of 40 samples ..."
};

struct TrackResult {
  std::string knob;        // the knob's name
  std::string knob_text;   // its value with the tracked keys, as read_script takes it
  std::vector<int> keyed;  // the frames whose keyshapes the track set, ascending
  std::vector<int> kept;   // keys inside the range left as they were (no replace)
  std::vector<CurveStop> stops;
  // One line each, without a newline: every stop (which curve and frame,
  // and why), and every run of frames where a curve lost some samples and
  // its points there followed the rest of the curve.
  std::vector<std::string> notes;
  bool cancelled = false;
};

}  // namespace Zarn::Morvane
