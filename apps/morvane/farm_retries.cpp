// SPDX-License-Identifier: Apache-2.0
// Pauses between rounds of retries and the failures of each chunk.
#include "farm_retries.h"

#include <algorithm>

namespace morvane {

namespace {

constexpr int kFirstPause = 2;
constexpr int kLongestPause = 60;

}  // namespace

int retry_pause_seconds(int attempt) {
  int pause = kFirstPause;
  for (int i = 1; i < attempt && pause < kLongestPause; ++i) pause *= 2;
  return std::min(pause, kLongestPause);
}

bool FailureHistory::failed_again_the_same_way(int chunk, const std::string& how) {
  const auto [at, first] = last_.emplace(chunk, how);
  if (first) return false;
  const bool same = at->second == how;
  at->second = how;
  return same;
}

}  // namespace morvane
