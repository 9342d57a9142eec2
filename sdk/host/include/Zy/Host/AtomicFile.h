// SPDX-License-Identifier: Apache-2.0
// The one writer of the program's files, which appear complete or not at
// all: bytes go to a hidden temporary file made by exclusive creation beside
// the target, every write is checked, the file is flushed to the disk and
// only then renamed into place.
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

// Writes `bytes` to `path` atomically, making its folder when missing.
// - A symbolic link is written through: the file it leads to (link after
//   link) is replaced in its own folder, and the link stays a link.
// - A file that exists keeps its mode (a 0600 file stays 0600) and, where the
//   process may give it, its owner.
// - A target that exists and is not a regular file (a folder, a device, a
//   pipe, a socket) is refused before anything is made: the rename would
//   replace it.
// A failure throws FileWriteError "Cannot write PATH: REASON." naming the
// file as given and the reason, and leaves neither the temporary file nor a
// changed file behind.
void write_file_atomically(const std::string& path, const std::vector<unsigned char>& bytes,
                           const WriteCheckpoint& checkpoint = {});

// Checks, without writing anything, that write_file_atomically would not
// refuse `path` for what it is: a file that exists and is not a regular file,
// itself or at the end of its links. Throws FileWriteError.
void check_output_file(const std::string& path);

// Checks, without writing the file, that `path` could be made: what
// check_output_file checks, its name fits a folder entry, and its folder is
// a writable folder (or the nearest existing folder above it is, for one
// that will be made). Throws FileWriteError.
void check_output_folder(const std::string& path);

}  // namespace Zy::Host
