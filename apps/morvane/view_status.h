// SPDX-License-Identifier: Apache-2.0
// The status line of `morvane view`: the last message, what was done or what
// went wrong, fading out after a while (errors stay longer). It is also the
// message sink of the window's nodes: their infos (what an edit did),
// warnings and errors arrive from any thread and show at the next frame;
// warnings and errors also go to the log (the standard error stream, after
// the program's prefix). A failure that repeats at every frame (a missing
// file) is logged and printed once while it lasts. Each message shown is printed on stdout as
// "status TEXT" for scripts and tests that drive the window.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "Zy/Host/MessageSink.h"

namespace morvane {

class ViewStatus : public Zy::Host::MessageSink {
 public:
  using Severity = Zy::Image::Severity;

  // Shows `text` now (the main thread).
  void show(const std::string& text, Severity severity = Severity::Info);
  // Shows an error that stopped what the user did, and logs it.
  void fail(const std::string& text);
  // From any thread: shown at the next take_reported().
  void report(Severity severity, const std::string& message) override;
  // Shows the last message reported since the last call (the main thread).
  void take_reported();

  // Draws the line into the current ImGui window.
  void draw() const;
  // Seconds until the line looks different (it starts or goes on fading),
  // for the window's sleep; `longest` when it does not change any more.
  double seconds_to_change(double longest) const;

 private:
  using Clock = std::chrono::steady_clock;
  // Seconds a message shows in full, then the seconds it takes to fade.
  double hold_seconds() const { return severity_ == Severity::Info ? 4.0 : 10.0; }
  static constexpr double kFadeSeconds = 1.5;
  double age() const;
  // Whether the message still shows, in full or fading.
  bool showing() const;

  std::string text_;
  Severity severity_ = Severity::Info;
  Clock::time_point shown_at_;

  std::mutex lock_;
  std::optional<std::pair<Severity, std::string>> reported_;
  std::string logged_;  // the last message written to the log
};

}  // namespace morvane
