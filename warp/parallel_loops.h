// SPDX-License-Identifier: Apache-2.0
// The fit's and the field's parallel work: on TBB's workers, or, under
// ThreadSanitizer, on plain threads. libtbb is not built with the
// sanitizer, so it cannot show it how work is handed to a worker inside
// the library and reports TBB's own task records as races; plain threads
// it follows fully. The work itself, and so what the sanitizer checks, is
// the same.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace Zy::Math {

// body(i) for first <= i < last, side by side.
void parallel_for_each(size_t first, size_t last, const std::function<void(size_t)>& body);

// Every task, side by side; returns when all have finished. Tasks may run
// further tasks this way.
void run_together(const std::vector<std::function<void()>>& tasks);

}  // namespace Zy::Math
