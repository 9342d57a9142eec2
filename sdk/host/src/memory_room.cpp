// SPDX-License-Identifier: Apache-2.0
// The memory room from sysconf, getrlimit and /proc/self/status; the memory
// available from /proc/meminfo.
#include "Zy/Host/MemoryRoom.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <sstream>

#include "Zy/Host/TextFile.h"

namespace Zy::Host {

namespace {

double machine_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? static_cast<double>(pages) * static_cast<double>(page) : INFINITY;
}

// A table of /proc as text, empty when it cannot be read.
std::string system_table(const char* path) {
  try {
    return read_text_file(path, "system table");
  } catch (const TextFileError&) {
    return "";
  }
}

// A field of /proc/self/status in bytes ("VmData:   123 kB"), 0 if unknown.
double status_bytes(const std::string& field) {
  std::istringstream status(system_table("/proc/self/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) != 0) continue;
    std::istringstream in(line.substr(field.size() + 1));
    double kilobytes = 0.0;
    in >> kilobytes;
    return kilobytes * 1024.0;
  }
  return 0.0;
}

// The room a soft limit leaves beyond what the process holds, or infinity.
double room_under(int resource, const char* held) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return INFINITY;
  const double room = static_cast<double>(limit.rlim_cur) - status_bytes(held);
  return room > 0.0 ? room : 0.0;
}

}  // namespace

MemoryRoom memory_room() {
  MemoryRoom room;
  room.bytes = machine_bytes();
  const double data = room_under(RLIMIT_DATA, "VmData");
  if (data < room.bytes) room.bytes = data, room.bound = MemoryRoom::Bound::DataLimit;
  const double space = room_under(RLIMIT_AS, "VmSize");
  if (space < room.bytes) room.bytes = space, room.bound = MemoryRoom::Bound::AddressSpaceLimit;
  return room;
}

uint64_t available_memory() {
  std::istringstream info(system_table("/proc/meminfo"));
  std::string key, unit;
  uint64_t kilobytes = 0;
  while (info >> key >> kilobytes >> unit)
    if (key == "MemAvailable:") return kilobytes * 1024;
  return 0;
}

std::string MemoryRoom::describe() const {
  switch (bound) {
    case Bound::DataLimit:
      return "this process may take " + gigabytes(bytes) +
             " more under its data size limit (ulimit -d)";
    case Bound::AddressSpaceLimit:
      return "this process may take " + gigabytes(bytes) +
             " more under its address space limit (ulimit -v)";
    case Bound::Machine:
      break;
  }
  return "this machine has " + gigabytes(bytes);
}

std::string gigabytes(double bytes) {
  const double gb = bytes / (1024.0 * 1024.0 * 1024.0);
  std::ostringstream out;
  out << std::fixed;
  out.precision(gb < 100 ? 1 : 0);
  out << gb << " GB";
  return out.str();
}

}  // namespace Zy::Host
