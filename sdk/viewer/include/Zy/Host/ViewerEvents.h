// SPDX-License-Identifier: Apache-2.0
// Viewer events as text, one a line, so that an edit in the viewer can be
// written down, replayed (`morvane draw --events`) and checked. Blank lines
// and lines starting with '#' are skipped. Positions are in full-size image
// pixels of the viewed node (the curves' own coordinates, origin at the
// image's bottom-left corner); MODS is any of shift, ctrl and alt joined by
// '+':
//   press X Y [MODS] [left|right]   a button press (default left)
//   drag X Y [MODS]                 the pointer moved with the button held
//   release X Y [MODS]              the button released
//   key NAME [MODS]                 Left, Right, Up, Down, Delete or a letter
//                                   (Delete does what the Delete key does
//                                   in a window: Viewer::key)
//   menu ITEM                       the answer the next context menu gets:
//                                   an item id, or 0 to dismiss it
//   text X Y STRING                 STRING (the rest of the line) handed to
//                                   the handle at (X, Y)
//   frame F                         shows frame F
//   undo, redo                      Ctrl+Z and Ctrl+Shift+Z: one step of the
//                                   node's undo stack
//   panel COMMAND                   a button of the program's panel
//                                   (COMMAND, the rest of the line, its
//                                   label), run by the caller's handler
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Host/Viewer.h"

namespace Zy::Host {

struct ViewerEventLine {
  enum class Kind { Press, Drag, Release, Key, Menu, Text, Frame, Undo, Redo, Panel };
  Kind kind = Kind::Press;
  double x = 0.0, y = 0.0;  // full-size image pixels
  int state = 0;            // SHIFT, CTRL, ALT_LEFT bits
  int button = 1;           // 1 left, 3 right
  int key = 0;              // a ViewerContext key code
  int item = 0;             // the menu answer
  double frame = 0.0;
  std::string text;  // a text's STRING, a panel line's COMMAND
  int line = 0;      // where it was read
};

// Reads every event of `text`. Positions must lie within a float's range,
// menu answers be 0 or above. Throws ScriptError "FILE:LINE: ..." naming
// `file`, the line and what is wrong at the first malformed line, quoting
// at most 60 characters of the word at fault with control bytes escaped.
std::vector<ViewerEventLine> parse_viewer_events(std::string_view text, const std::string& file);

// Applies the events to `viewer` in order; menu answers are queued for the
// context menus that the events open (a menu with no answer left is
// dismissed). `after_each`, when given, runs after every event, as a
// window's frame follows every input. The viewer's node must be set. Throws
// ScriptError "FILE:LINE: ..." naming `file` at an answer that the menu it
// reaches does not offer, and at a position that the view's zoom takes
// beyond a float's range, an undo or redo with no step to take, and a
// panel line that `panel` refuses (it throws Zy::Image::Error with a
// sentence) or that finds no `panel` to take it; the events before it have
// been applied.
using PanelCommand = std::function<void(const std::string& command)>;
void apply_viewer_events(Viewer& viewer, const std::vector<ViewerEventLine>& events,
                         const std::string& file, const std::function<void()>& after_each = {},
                         const PanelCommand& panel = {});

}  // namespace Zy::Host
