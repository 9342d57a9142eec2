// SPDX-License-Identifier: Apache-2.0
// The one reader of the text files the program reads (scripts, viewer event
// files, logs): regular files only, and no more than a cap, so that a
// folder, a device or a pipe named by mistake is refused at once instead of
// being read without end or taken for an empty file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "Zy/Host/ApiNames.h"
#include "Zy/Image/Error.h"

namespace Zy::Host {

class TextFileError : public Error {
 public:
  TextFileError(const std::string& message, std::string reason)
      : Error(message), reason_(std::move(reason)) {}
  // Why, without the file: "it is a folder".
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// The longest text file read: 256 MB, far above any script or events file
// a person writes, and a bound on the memory one costs.
constexpr uint64_t kMaxTextFileBytes = uint64_t{256} << 20;

// Reads the whole file at `path`. `what` names the file in messages:
// "Cannot read the script PATH: it is a folder." Refuses a folder, anything
// that is not a regular file (a device, a pipe, a socket) and a file longer
// than `max_bytes`, however it grows while it is read. Throws TextFileError.
std::string read_text_file(const std::string& path, const std::string& what,
                           uint64_t max_bytes = kMaxTextFileBytes);

}  // namespace Zy::Host
