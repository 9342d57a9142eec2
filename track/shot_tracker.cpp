// SPDX-License-Identifier: Apache-2.0
// Following curves through a range of frames.
#include "shot_tracker.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "curve_follower.h"
#include "grey_frame.h"
#include "parallel_tasks.h"

namespace Zarn::Morvane {

namespace {

// Follows chosen curves from a reference frame through a run of frames. A FrameReader reads ahead
// on threads of its own and hands over grey frames in order, through a queue of futures guarded by
// one lock. follow_curves takes them one by one, steps a CurveFollower per curve in parallel and
// gathers shapes, losses and stops in a ShotRun. A read error travels through the queue and is
// thrown when its frame is due.
std::string box_text(const Zy::Image::Box& box) {
  return std::to_string(box.w()) + " x " + std::to_string(box.h()) + " from (" +
         std::to_string(box.x()) + ", " + std::to_string(box.y()) + ")";
}

bool same_box(const Zy::Image::Box& a, const Zy::Image::Box& b) {
  return a.x() == b.x() && a.y() == b.y() && a.r() == b.r() && a.t() == b.t();
}

// The frames of a run, read ahead in three stages that overlap: the source
// is asked for one frame after another on a thread of its own, each picture
// is made grey with its pyramid on another, and the curves follow into the
// frame before. At most `kDepth` frames wait, so memory stays bounded.
class FrameReader {
 public:
  // The thread starts once the members that produce() uses are built. The source and the settings
  // are held by reference and must outlive the reader.
  FrameReader(FrameSource& source, std::vector<int> frames, const TrackSettings& settings)
      : source_(source), frames_(std::move(frames)), settings_(settings), what_(source.describe()) {
    thread_ = std::thread([this] { produce(); });
  }
  // After the join the queued futures are destroyed, and one from std::async blocks until its task
  // ends. Those tasks read what_, so ready_ must stay declared after it.
  ~FrameReader() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // The next frame in order; throws what reading it threw.
  GreyFrame next() {
    // The result is waited for outside the lock, so the producer can go on queueing. Call this at
    // most once per frame: with nothing left to queue, the wait would not end.
    std::future<GreyFrame> frame;
    {
      std::unique_lock<std::mutex> hold(lock_);
      changed_.wait(hold, [this] { return !ready_.empty(); });
      frame = std::move(ready_.front());
      ready_.pop_front();
    }
    changed_.notify_all();
    return frame.get();
  }

 private:
  static constexpr size_t kDepth = 3;

  void produce() {
    for (const int f : frames_) {
      {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return stop_ || ready_.size() < kDepth; });
        if (stop_) return;
      }
      std::future<GreyFrame> frame;
      bool failed = false;
      try {
        // The capture calls source_.frame(f) on the producer's thread, so frames are asked for one
        // at a time and in order; the async task just converts.
        frame = std::async(std::launch::async, [plane = source_.frame(f), f, this] {
          return make_grey_frame(plane, f, settings_, what_);
        });
      } catch (...) {
        // A failed read is queued as a future that already holds the exception, so next() still
        // delivers the earlier frames first.
        std::promise<GreyFrame> fault;
        fault.set_exception(std::current_exception());
        frame = fault.get_future();
        failed = true;
      }
      {
        std::lock_guard<std::mutex> hold(lock_);
        ready_.push_back(std::move(frame));
      }
      changed_.notify_all();
      if (failed) return;
    }
  }

  FrameSource& source_;
  const std::vector<int> frames_;
  const TrackSettings& settings_;
  const std::string what_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::future<GreyFrame>> ready_;  // in frame order
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

ShotRun follow_curves(const StrokeSet& reference, const std::vector<int>& curves,
                      FrameSource& source, int from, int to, const TrackSettings& settings,
                      const std::function<bool(int frame)>& frame_done) {
  const int direction = to > from ? 1 : -1;
  ShotRun run;
  for (int f = from;; f += direction) {
    run.frames.push_back(f);
    if (f == to) break;
  }
  const std::string what = source.describe();
  source.will_read(run.frames);
  FrameReader reader(source, run.frames, settings);
  const GreyFrame first = reader.next();
  if (first.constant())
    throw TrackError("The picture of " + what + " at frame " + std::to_string(from) +
                     " is one flat colour: there is nothing to follow the curves on.");

  std::vector<std::unique_ptr<CurveFollower>> followers;
  for (int c : curves) {
    const Stroke& curve = reference.curves[static_cast<size_t>(c)];
    followers.push_back(std::make_unique<CurveFollower>(c, curve, first, settings));
    // Entry 0 is the reference itself, so shapes[c][k] belongs to frames[k]. In the run, c is the
    // place in `curves`, not the index in `reference`.
    run.shapes.push_back({curve});
    run.lost.push_back({0});
    run.sample_counts.push_back(followers.back()->sample_count());
    run.stops.emplace_back();
  }

  GreyFrame previous = first;
  for (size_t k = 1; k < run.frames.size(); ++k) {
    GreyFrame next = reader.next();
    if (!same_box(next.box, first.box))
      throw TrackError("The picture of " + what + " at frame " + std::to_string(next.frame) +
                       " is " + box_text(next.box) + ", but at frame " + std::to_string(from) +
                       " it is " + box_text(first.box) +
                       ": every frame of a track must have one size.");
    // The threads are joined before this returns, so the loop below reads the followers without a
    // lock.
    run_parallel(static_cast<int>(followers.size()),
                 [&](int c) { followers[static_cast<size_t>(c)]->step(first, previous, next); });
    bool all_stopped = true;
    for (size_t c = 0; c < followers.size(); ++c) {
      const CurveFollower& follower = *followers[c];
      // Nothing is added for a stopped curve: the length of its shapes marks its last good frame,
      // which ShotRun::good relies on.
      if (follower.stopped()) {
        run.stops[c] = follower.stop();
        continue;
      }
      all_stopped = false;
      run.shapes[c].push_back(follower.shape());
      run.lost[c].push_back(follower.lost());
    }
    // Called once the frame's shapes are stored, so a cancelled run still holds them, and before
    // the test for all stopped, so the caller hears of that frame too.
    if (!frame_done(next.frame)) {
      run.cancelled = true;
      break;
    }
    if (all_stopped) break;
    previous = std::move(next);
  }
  return run;
}

}  // namespace Zarn::Morvane
