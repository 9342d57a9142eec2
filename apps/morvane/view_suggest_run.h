// SPDX-License-Identifier: Apache-2.0
// A suggestion of `morvane view` running on a thread of its own, so that the
// window keeps drawing and taking input meanwhile: a cancel for Escape, and
// its result for the window's thread to set.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "view_background_run.h"
#include "viewer_suggest.h"

namespace morvane {

class ViewSuggestRun {
 public:
  // Starts `suggestion` at once; `wake` is called from its thread at its end.
  ViewSuggestRun(CurveSuggestion suggestion, std::function<void()> wake);
  // Destroying it waits for the thread: the suggestion itself cannot be
  // stopped midway.
  ViewSuggestRun(const ViewSuggestRun&) = delete;
  ViewSuggestRun& operator=(const ViewSuggestRun&) = delete;

  // The result is then dropped: the curves stay as they are.
  void cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }
  bool finished() const { return run_.finished(); }
  // Once finished: the suggestion, or the error that stopped it.
  const SuggestedCurves& result() const { return result_; }
  const std::string& error() const { return run_.error(); }
  const std::string& node_name() const { return suggestion_.node_name(); }

 private:
  CurveSuggestion suggestion_;
  std::atomic<bool> cancelled_{false};
  SuggestedCurves result_;  // written by the thread before it finishes
  BackgroundRun run_;       // last: it runs on everything above
};

}  // namespace morvane
