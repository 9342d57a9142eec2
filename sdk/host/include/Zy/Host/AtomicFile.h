// SPDX-License-Identifier: Apache-2.0
// Files that appear complete or not at all: bytes go to a hidden temporary
// file made by exclusive creation beside the target, every write is checked,
// the file is flushed to the disk and only then renamed into place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Image/Error.h"

namespace Zy::Host {

class FileWriteError : public Error {
 public:
  using Error::Error;
};

// Called between the steps of a write; it may throw to abandon the write, and
// the temporary file is removed before the exception goes on.
using WriteCheckpoint = std::function<void()>;

// Writes `bytes` to `path` atomically, making its folder when missing. A
// failure throws FileWriteError "Cannot write PATH: REASON." naming the final
// file and the system's reason, and leaves neither the temporary file nor a
// changed `path` behind.
void write_file_atomically(const std::string& path, const std::vector<unsigned char>& bytes,
                           const WriteCheckpoint& checkpoint = {});

// Checks, without writing the file, that `path` could be made: its name fits
// a folder entry, and its folder is a writable folder (or the nearest existing
// folder above it is, for one that will be made). Throws FileWriteError.
void check_output_folder(const std::string& path);

}  // namespace Zy::Host
