// SPDX-License-Identifier: Apache-2.0
// `morvane new`: writes a ready morph script for two images: two Read nodes,
// a Morvane node whose blend and distortion go from 0 at the first frame to
// 1 at the last, the border curve pinning the frame's edge in both curve
// sets, and a Write; optionally with suggested curve pairs.
#pragma once

#include <cstddef>
#include <string>

#include "command_requests.h"

namespace morvane {

// What `morvane new` tells its user beside the script it wrote.
struct NewMorph {
  FrameRange frames;       // of the morph
  std::string output;      // where its Write node renders the frames
  std::string size_note;   // a sentence when the two images differ in size, else empty
  std::string suggestion;  // what the suggestion found, empty when none was asked for
  size_t suggested_pairs = 0;
};

// Writes the morph script of `request` as `morvane new` does, after every
// check (the images, every frame of a sequence, the output's name and the
// script's folder, an existing script without request.force): when one
// fails it throws Zy::Image::Error with a sentence and writes nothing.
NewMorph write_new_morph(const NewRequest& request);

// Writes the script; returns the exit status. Errors go to the standard
// error stream as sentences, and then no script is written.
int run_new(const NewRequest& request);

}  // namespace morvane
