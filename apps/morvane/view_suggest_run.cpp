// SPDX-License-Identifier: Apache-2.0
// A viewer's suggestion on a thread of its own.
#include "view_suggest_run.h"

namespace morvane {

ViewSuggestRun::ViewSuggestRun(CurveSuggestion suggestion, std::function<void()> wake)
    : suggestion_(std::move(suggestion)), wake_(std::move(wake)) {
  thread_ = std::thread([this] {
    try {
      result_ = suggestion_.run();
    } catch (const std::exception& e) {
      error_ = e.what();
    }
    finished_ = true;
    wake_();
  });
}

ViewSuggestRun::~ViewSuggestRun() {
  thread_.join();
}

}  // namespace morvane
