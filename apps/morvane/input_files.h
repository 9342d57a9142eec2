// SPDX-License-Identifier: Apache-2.0
// The files a script reads, so that a command never writes over them: each
// Read node's file at the frames a command shows, and every frame of a
// numbered sequence, whichever way a path names the file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Zy/Host/Graph.h"

namespace morvane {

// A file as the same file whichever way it is named: links, "." and ".."
// and relative names resolved as far as the file system knows them.
std::string file_identity(const std::string& path);

// What reads `path`: "the image that node A reads", "frame 5 of the
// sequence seq.####.png that node A reads". Compares at each of `frames`
// (the frames a command shows) and, for a Read whose file name holds a
// frame number, with every frame of its sequence. None when no Read of
// `graph` reads the file.
std::optional<std::string> reader_of(const Zy::Host::Graph& graph, const std::string& path,
                                     const std::vector<double>& frames);

}  // namespace morvane
