// SPDX-License-Identifier: Apache-2.0
// How much memory the process may still take, so that work too big for it
// is refused with its size before it starts, instead of ending in a failed
// allocation, in swapping or in the kernel killing the process.
#pragma once

#include <cstdint>
#include <string>

#include "Zy/Host/ApiNames.h"

namespace Zy::Host {

struct MemoryRoom {
  double bytes = 0.0;  // infinite when nothing bounds it
  // Says what bounds it, for the end of a message: "this machine has 22.9
  // GB", or "this process may take 1.2 GB more under its data size limit
  // (ulimit -d)".
  std::string describe() const;

  enum class Bound { Machine, DataLimit, AddressSpaceLimit };
  Bound bound = Bound::Machine;
};

// The machine's memory, or less where the process's data size limit or
// address space limit (ulimit -d, ulimit -v) leaves less room beyond what the
// process holds now.
MemoryRoom memory_room();

// The memory the system could still give without swapping (MemAvailable of
// /proc/meminfo) in bytes; 0 when unknown.
uint64_t available_memory();

// "7.0 GB", "44703483582 GB": one decimal below 100 GB.
std::string gigabytes(double bytes);

}  // namespace Zy::Host
