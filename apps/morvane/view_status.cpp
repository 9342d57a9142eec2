// SPDX-License-Identifier: Apache-2.0
// The status line and the window's message sink.
#include "view_status.h"

#include <imgui.h>

#include <algorithm>
#include <iostream>

namespace morvane {

// Shows a message at once by storing its text, severity and start time, the three values from
// which draw(), showing() and seconds_to_change() work. Whether it repeats has to be decided
// before those fields are overwritten, since the comparison and showing() both read the previous
// message. A repeated failure still renews the start time, so it stays in full while it keeps
// arriving.
void ViewStatus::show(const std::string& text, Severity severity) {
  // A failure met at every frame (a missing file) is printed once while it
  // shows; what the user did is printed each time.
  const bool again =
      severity != Severity::Info && text == text_ && severity == severity_ && showing();
  text_ = text;
  severity_ = severity;
  shown_at_ = Clock::now();
  // std::endl flushes, so a script reading the pipe gets the line at once.
  if (!again) std::cout << "status " << text << std::endl;
}

void ViewStatus::fail(const std::string& text) {
  report(Severity::Error, text);
  take_reported();
}

// The slot holds one message: a later report replaces one not yet taken. Warnings and errors
// replaced in this way have still been through the log step above.
void ViewStatus::report(Severity severity, const std::string& message) {
  std::lock_guard<std::mutex> hold(lock_);
  if (severity != Severity::Info && message != logged_)
    std::cerr << "morvane: " + std::string(severity == Severity::Warning ? "warning: " : "") +
                     message + '\n';
  if (severity != Severity::Info) logged_ = message;
  reported_.emplace(severity, message);
}

void ViewStatus::take_reported() {
  std::optional<std::pair<Severity, std::string>> reported;
  {
    // The lock covers only the swap, so a reporting thread does not wait while show() prints.
    std::lock_guard<std::mutex> hold(lock_);
    reported.swap(reported_);
  }
  if (reported) show(reported->second, reported->first);
}

double ViewStatus::age() const {
  return std::chrono::duration<double>(Clock::now() - shown_at_).count();
}

bool ViewStatus::showing() const {
  return !text_.empty() && age() < hold_seconds() + kFadeSeconds;
}

double ViewStatus::seconds_to_change(double longest) const {
  if (!showing()) return longest;
  const double until_fade = hold_seconds() - age();
  constexpr double kFadeFrame = 0.05;  // 20 frames a second while fading
  return std::min(longest, until_fade > 0 ? until_fade : kFadeFrame);
}

void ViewStatus::draw() const {
  // An info of age 4.75 gives 0.75 / 1.5 = 0.5, so it is drawn at half its opacity.
  const float fade =
      static_cast<float>(std::clamp((age() - hold_seconds()) / kFadeSeconds, 0.0, 1.0));
  if (text_.empty() || fade >= 1.0f) {
    // The empty text still takes up a line, which keeps the layout from jumping when the message
    // goes.
    ImGui::TextUnformatted("");
    return;
  }
  const ImVec4 colour = severity_ == Severity::Info ? ImGui::GetStyleColorVec4(ImGuiCol_Text)
                                                    : ImVec4(1.0f, 0.45f, 0.35f, 1.0f);
  ImGui::TextColored(ImVec4(colour.x, colour.y, colour.z, colour.w * (1.0f - fade)), "%s",
                     text_.c_str());
}

}  // namespace morvane
