// SPDX-License-Identifier: Apache-2.0
// The buttons of the viewer's panel that the program adds to a Morvane
// node's own knobs, by their labels: what a window's button runs and what a
// "panel LABEL" line of `morvane draw --events` runs, through one call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Zy/Host/Graph.h"
#include "Zy/Host/Viewer.h"
#include "viewer_track.h"

namespace morvane {

// The labels, in the order the panel shows them.
std::vector<std::string> panel_command_labels();

// Runs the command `label` on the viewer's node, a node of `document`, to its
// end on this thread, as one undo step; returns what the status line says
// (a line each). "suggest curves" may be followed by `morvane suggest`'s
// --faces and --max-pairs N, as the panel's choices beside the button. Throws Zy::Image::Error with
// a sentence for an unknown label and for a command that cannot run (nothing to track, say).
std::vector<std::string> run_panel_command(const std::string& label, Zy::Host::Viewer& viewer,
                                           Zy::Host::Graph& document, const GraphLoader& load);

}  // namespace morvane
