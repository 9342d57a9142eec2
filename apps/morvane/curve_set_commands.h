// SPDX-License-Identifier: Apache-2.0
// The panel's commands on both curve sets of a Morvane node together ("clear
// all curves", "pin the border"), each one undo step, through the whole-set
// edits of curves/curve_set_edits.h: what a window's button and a "panel
// LABEL" line of `morvane draw --events` run.
#pragma once

#include <optional>
#include <string>

#include "Zy/Host/Node.h"

namespace morvane {

enum class CurveSetCommand { ClearAllCurves, PinBorder };

// The commands in the order the panel shows them.
inline constexpr CurveSetCommand kCurveSetCommands[] = {CurveSetCommand::ClearAllCurves,
                                                        CurveSetCommand::PinBorder};

// "clear all curves", "pin the border".
const char* curve_set_command_label(CurveSetCommand command);
std::optional<CurveSetCommand> curve_set_command_named(const std::string& label);

// Runs `command` on `node`'s srcgrid and dstgrid as one undo step (none when
// it changes nothing); returns the status line. "pin the border" pins it at
// the size of the node's src input. Throws Zy::Image::Error with a sentence
// when the node has no src input to take the size from.
std::string run_curve_set_command(CurveSetCommand command, Zy::Host::Node& node);

}  // namespace morvane
