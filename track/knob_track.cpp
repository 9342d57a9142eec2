// SPDX-License-Identifier: Apache-2.0
// A curve knob's track: its value read, its curves followed, the runs
// combined into one keyshape per frame, and its value written again.
#include "knob_track.h"

#include <algorithm>
#include <sstream>

#include "curves/grid_script.h"
#include "curves/keyshapes.h"
#include "shot_tracker.h"

namespace Zarn::Morvane {

namespace {

// A run of frames where a curve lost this share of its samples more than it
// usually does is noted (something hid part of it); samples on a plain edge
// or in a flat patch, lost all along, are the ordinary noise of tracking.
constexpr double kNotedLoss = 0.2;

struct KnobValue {
  StrokeSet current;
  KeyshapeTable keys;
  int mask_mode = 0;
};

KnobValue read_value(const std::string& knob, const std::string& text) {
  KnobValue value;
  if (!read_grid_script(text, value.current, value.keys, value.mask_mode, [] {}))
    throw TrackError("The value of knob " + knob +
                     " is not a curve knob's text: it has nothing to track.");
  return value;
}

// The knob's curves at `frame`, as its keyshapes give them.
StrokeSet curves_at(const KnobValue& value, double frame) {
  StrokeSet set;
  copy_curves(set, value.current);
  double cached = kNoCachedFrame;
  evaluate_keyshapes(set, cached, value.keys, frame);
  return set;
}

// A key's frame as the knob's text has it: 12, or 12.5.
std::string frame_text(double frame) {
  std::ostringstream text;
  text << frame;
  return text.str();
}

std::string curve_name(const std::string& knob, int curve) {
  return knob + " curve " + std::to_string(curve + 1);
}

std::vector<int> chosen_curves(const std::string& knob, const KnobValue& value,
                               const TrackRequest& request) {
  const std::vector<Stroke>& curves = value.current.curves;
  std::vector<int> chosen;
  if (request.curves.empty()) {
    for (size_t c = 0; c < curves.size(); ++c)
      if (!curves[c].points.empty()) chosen.push_back(static_cast<int>(c));
    if (chosen.empty()) throw TrackError("Knob " + knob + " has no curve with points to track.");
  }
  for (int c : request.curves) {
    if (c < 0 || static_cast<size_t>(c) >= curves.size())
      throw TrackError("Knob " + knob + " has " + std::to_string(curves.size()) +
                       (curves.size() == 1 ? " curve" : " curves") + ", so there is no curve " +
                       std::to_string(c + 1) + " to track.");
    if (curves[static_cast<size_t>(c)].points.empty())
      throw TrackError("The " + curve_name(knob, c) + " has no points to track.");
    chosen.push_back(c);
  }
  // Keys of another shape than the curves come only from hand-edited text;
  // a track would have to guess which point is which.
  for (const auto& [frame, set] : value.keys)
    for (int c : chosen)
      if (set->curves.size() <= static_cast<size_t>(c) ||
          set->curves[static_cast<size_t>(c)].points.size() !=
              curves[static_cast<size_t>(c)].points.size())
        throw TrackError("The keyshape of " + knob + " at frame " + frame_text(frame) + " holds " +
                         curve_name(knob, c) +
                         " with other points than the knob's curves, so it cannot be tracked.");
  return chosen;
}

void check_range(const std::string& knob, const KnobValue& value, const TrackRequest& request) {
  const std::string range = std::to_string(request.first) + "-" + std::to_string(request.last);
  if (request.last < request.first)
    throw TrackError("The frame range " + range + " ends before it begins.");
  if (request.last == request.first)
    throw TrackError("A track needs at least two frames, and the range " + range + " holds one.");
  if (request.direction != TrackDirection::Between) return;
  for (const int end : {request.first, request.last})
    if (value.keys.count(end) == 0)
      throw TrackError("Tracking between keys needs keyshapes at both ends of the range " + range +
                       ", and " + knob + " has none at frame " + std::to_string(end) + ".");
}

// The positions and tangents of `shape`, which has the same points.
void place(Stroke& target, const Stroke& shape) {
  for (size_t j = 0; j < target.points.size(); ++j) {
    ControlPoint& p = target.points[j];
    const ControlPoint& s = shape.points[j];
    p.x = s.x, p.y = s.y, p.in_dx = s.in_dx, p.in_dy = s.in_dy, p.out_dx = s.out_dx,
    p.out_dy = s.out_dy;
  }
}

Stroke blend(const Stroke& a, const Stroke& b, double w) {
  Stroke out = a;
  const auto mix = [w](float x, float y) {
    return static_cast<float>(static_cast<double>(x) * (1.0 - w) + static_cast<double>(y) * w);
  };
  for (size_t j = 0; j < out.points.size(); ++j) {
    ControlPoint& p = out.points[j];
    const ControlPoint& q = b.points[j];
    p.x = mix(p.x, q.x), p.y = mix(p.y, q.y);
    p.in_dx = mix(p.in_dx, q.in_dx), p.in_dy = mix(p.in_dy, q.in_dy);
    p.out_dx = mix(p.out_dx, q.out_dx), p.out_dy = mix(p.out_dy, q.out_dy);
  }
  return out;
}

// The frame of run index k, and the index of a frame.
size_t index_of(const ShotRun& run, int frame) {
  return static_cast<size_t>(std::abs(frame - run.frames.front()));
}
int last_good_frame(const ShotRun& run, size_t c) {
  return run.frames[run.shapes[c].size() - 1];
}

// Chosen curve c at `frame`, from the forward run, the backward run or both.
// Between keys, where both followed the curve they are cross-faded from the
// first key to the second; where one stopped, the other's shape is taken;
// where both stopped, the two last good shapes are blended across the gap.
Stroke shape_at(const ShotRun* forward, const ShotRun* backward, size_t c, int frame) {
  if (!backward) return forward->shape(c, index_of(*forward, frame));
  if (!forward) return backward->shape(c, index_of(*backward, frame));
  const size_t kf = index_of(*forward, frame), kb = index_of(*backward, frame);
  const bool good_forward = forward->good(c, kf), good_backward = backward->good(c, kb);
  if (good_forward && !good_backward) return forward->shape(c, kf);
  if (good_backward && !good_forward) return backward->shape(c, kb);
  double from = forward->frames.front(), to = backward->frames.front();
  if (!good_forward) from = last_good_frame(*forward, c), to = last_good_frame(*backward, c);
  return blend(forward->shape(c, kf), backward->shape(c, kb), (frame - from) / (to - from));
}

std::string frames_text(int a, int b) {
  return a == b
             ? "frame " + std::to_string(a)
             : "frames " + std::to_string(std::min(a, b)) + " to " + std::to_string(std::max(a, b));
}

// The notes of one run: its stops, and its runs of lost samples.
void note_run(const std::string& knob, const ShotRun& run, const std::vector<int>& curves,
              const char* direction, const std::string& consequence, TrackResult& result) {
  for (size_t c = 0; c < curves.size(); ++c) {
    const size_t count = run.sample_counts[c];
    // What the curve usually loses: the median over the frames it was
    // followed into.
    std::vector<size_t> losses(run.lost[c].begin() + 1, run.lost[c].end());
    std::nth_element(losses.begin(),
                     losses.begin() + static_cast<std::ptrdiff_t>(losses.size() / 2), losses.end());
    const double usual = losses.empty() ? 0.0 : static_cast<double>(losses[losses.size() / 2]);
    const auto noted = [&](size_t lost) {
      return static_cast<double>(lost) >= usual + kNotedLoss * static_cast<double>(count);
    };
    size_t k = 1;
    while (k < run.lost[c].size()) {
      if (!noted(run.lost[c][k])) {
        ++k;
        continue;
      }
      size_t end = k, most = 0;
      while (end < run.lost[c].size() && noted(run.lost[c][end]))
        most = std::max(most, run.lost[c][end++]);
      result.notes.push_back(curve_name(knob, curves[c]) + " lost up to " + std::to_string(most) +
                             " of " + std::to_string(count) + " samples at " +
                             frames_text(run.frames[k], run.frames[end - 1]) + direction +
                             "; its points there followed the rest of the curve.");
      k = end;
    }
    if (!run.stops[c]) continue;
    const CurveStop& stop = *run.stops[c];
    result.stops.push_back(stop);
    result.notes.push_back(curve_name(knob, stop.curve) + " stops at frame " +
                           std::to_string(stop.last_good_frame) + ", its last good frame" +
                           direction + ": " + stop.reason + "; " + consequence + ".");
  }
}

bool followed_any(const ShotRun& run) {
  for (const auto& shapes : run.shapes)
    if (shapes.size() > 1) return true;
  return false;
}

void check_followed(const std::string& knob, const ShotRun* forward, const ShotRun* backward,
                    const std::vector<int>& curves) {
  if ((forward && followed_any(*forward)) || (backward && followed_any(*backward))) return;
  const ShotRun& run = forward ? *forward : *backward;
  std::string why;
  for (size_t c = 0; c < curves.size(); ++c) {
    if (!run.stops[c]) continue;
    why += (why.empty() ? "" : "; ") + curve_name(knob, curves[c]) + ": " + run.stops[c]->reason;
  }
  throw TrackError("No curve of " + knob + " could be followed beyond frame " +
                   std::to_string(run.frames.front()) + ", so nothing was tracked (" + why + ").");
}

KeyshapeTable copy_keys(const KeyshapeTable& keys) {
  KeyshapeTable copy;
  for (const auto& [frame, set] : keys) set_keyshape(copy, frame, *set);
  return copy;
}

}  // namespace

void check_track(const std::string& knob, const std::string& text, const TrackRequest& request) {
  const KnobValue value = read_value(knob, text);
  check_range(knob, value, request);
  chosen_curves(knob, value, request);
}

TrackResult track_knob(const std::string& knob, const std::string& text, FrameSource& source,
                       const TrackRequest& request, const TrackObserver& observer) {
  const KnobValue value = read_value(knob, text);
  check_range(knob, value, request);
  const std::vector<int> curves = chosen_curves(knob, value, request);
  const bool between = request.direction == TrackDirection::Between;
  const bool forwards = request.direction != TrackDirection::Backward;
  const bool backwards = request.direction != TrackDirection::Forward;

  const int span = request.last - request.first;
  const int total = between ? 2 * span : span;
  int done = 0;
  const auto frame_done = [&](int frame) {
    ++done;
    if (observer.progress) observer.progress(done, total, frame);
    return !(observer.cancelled && observer.cancelled());
  };
  TrackResult result;
  result.knob = knob;
  std::optional<ShotRun> forward, backward;
  if (forwards) {
    forward = follow_curves(curves_at(value, request.first), curves, source, request.first,
                            request.last, request.settings, frame_done);
    result.cancelled = forward->cancelled;
  }
  if (backwards && !result.cancelled) {
    done = forwards ? span : 0;
    backward = follow_curves(curves_at(value, request.last), curves, source, request.last,
                             request.first, request.settings, frame_done);
    result.cancelled = backward->cancelled;
  }
  if (result.cancelled) return result;
  // Runs whose curves all stopped early skip the frames left.
  if (observer.progress && done < total) observer.progress(total, total, request.last);
  const ShotRun* f = forward ? &*forward : nullptr;
  const ShotRun* b = backward ? &*backward : nullptr;
  check_followed(knob, f, b, curves);

  if (f)
    note_run(knob, *f, curves, between ? ", tracking forward" : "",
             between ? "the backward track fills the frames past it"
                     : "it holds that shape to frame " + std::to_string(request.last),
             result);
  if (b)
    note_run(knob, *b, curves, between ? ", tracking backward" : "",
             between ? "the forward track fills the frames past it"
                     : "it holds that shape to frame " + std::to_string(request.first),
             result);

  KeyshapeTable keys = copy_keys(value.keys);
  for (int frame = request.first; frame <= request.last; ++frame) {
    const bool reference =
        (forwards && frame == request.first) || (backwards && frame == request.last);
    if (value.keys.count(frame) && (reference || !request.replace_keys)) {
      if (!reference) result.kept.push_back(frame);
      continue;
    }
    StrokeSet set = curves_at(value, frame);
    for (size_t c = 0; c < curves.size(); ++c)
      place(set.curves[static_cast<size_t>(curves[c])], shape_at(f, b, c, frame));
    set_keyshape(keys, frame, set);
    result.keyed.push_back(frame);
  }
  // Every float exactly, as the host's undo steps hold a knob's text: the
  // script the value is saved in later rounds it as it always does.
  std::ostringstream out;
  out.precision(17);
  write_grid_script(out, value.current, keys, value.mask_mode, false);
  result.knob_text = out.str();
  return result;
}

}  // namespace Zarn::Morvane
