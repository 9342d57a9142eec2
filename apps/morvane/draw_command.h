// SPDX-License-Identifier: Apache-2.0
// `morvane draw`: draws the viewer offscreen as a user would see it (the
// node's image, its preview mesh and its curve knobs' handles) into an image
// file, after optional selections and viewer events, and can save the script
// those events edited.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace morvane {

struct DrawRequest {
  std::string script;
  std::string output;                 // the picture
  std::optional<double> frame;        // none: the Root's first frame, else 1
  std::string node;                   // none: the first Morvane node
  double zoom = 1.0;                  // picture pixels per image pixel
  std::vector<std::string> select;    // KNOB:CURVE.POINT, counted from 0
  std::string events;                 // a viewer events file, applied before drawing
  std::string save;                   // where to save the script after the events
  std::vector<std::string> settings;  // NODE.KNOB=VALUE, applied in order
};

// Declares the draw subcommand and its options on `app`, filling `request`.
CLI::App* add_draw_command(CLI::App& app, DrawRequest& request);

// Draws; returns the exit status. Errors go to the standard error stream as
// sentences, and then neither the picture nor the script is written.
int run_draw(const DrawRequest& request);

}  // namespace morvane
