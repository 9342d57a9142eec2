// SPDX-License-Identifier: Apache-2.0
// When `morvane farm` submits failed chunks again: after a pause that
// doubles from round to round (a cluster that is busy or a file server that
// is slow gets time to recover), and never a chunk that failed the same way
// twice in a row (a broken input fails every time; trying again only costs
// the cluster's time).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace morvane {

// The pause before retry `attempt` (1 for the first), in seconds: 2, 4, 8
// and so on, at most 60.
int retry_pause_seconds(int attempt);

class FailureHistory {
 public:
  // Notes how `chunk` failed this round ("its render exited with status 1"
  // and the error it printed last); answers whether it failed exactly the
  // same way the round before.
  bool failed_again_the_same_way(int chunk, const std::string& how);

 private:
  std::map<int, std::string> last_;
};

}  // namespace morvane
