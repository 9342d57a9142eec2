// SPDX-License-Identifier: Apache-2.0
// A track of one curve knob, given as its script text: the chosen curves
// followed from the keyshape at the start frame (forward), at the end frame
// (backward) or from both (between, cross-faded onto both), and a keyshape
// written for every frame of the range. The knob's other curves, its keys
// outside the range and, unless asked, its keys inside it stay as they were.
#pragma once

#include <string>

#include "frame_source.h"
#include "track_request.h"

namespace Zarn::Morvane {

// `knob` names the knob in messages and the result; `text` is its value as
// its writer writes it without braces. The pictures come from `source`.
// Throws TrackError for a request that does not fit the knob or the
// footage; returns a cancelled result, holding no text, when the observer
// cancels.
// Checks, before any picture is read, what track_knob checks of the knob
// and the request: the text reads, the range holds two frames or more,
// the curves exist and have points, their keys have their points, and
// between keys both ends hold keys. Throws TrackError.
void check_track(const std::string& knob, const std::string& text, const TrackRequest& request);

TrackResult track_knob(const std::string& knob, const std::string& text, FrameSource& source,
                       const TrackRequest& request, const TrackObserver& observer = {});

}  // namespace Zarn::Morvane
