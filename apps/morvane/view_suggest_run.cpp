// SPDX-License-Identifier: Apache-2.0
// A viewer's suggestion on a thread of its own.
#include "view_suggest_run.h"

namespace morvane {

ViewSuggestRun::ViewSuggestRun(CurveSuggestion suggestion, std::function<void()> wake)
    : suggestion_(std::move(suggestion)),
      run_([this] { result_ = suggestion_.run(); }, std::move(wake)) {}

}  // namespace morvane
