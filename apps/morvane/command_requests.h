// SPDX-License-Identifier: Apache-2.0
// What each morvane command is asked to do, as the command line fills it in:
// plain data, shared by the launcher that parses the command line and the
// libraries that run the commands.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "frame_range.h"

namespace morvane {

// The most row threads a render takes.
constexpr int kMaxThreads = 1024;
// The most feature pairs new and suggest may be asked for (--max-pairs).
constexpr size_t kMostSuggestedPairs = 2000;

// `morvane render`: every Write node of a script, for every frame.
struct RenderRequest {
  std::string script;
  std::optional<FrameRange> frames;   // none: the Root's range, else frame 1
  int threads = 0;                    // 0: every core; at most kMaxThreads
  double proxy = 1.0;                 // 0 < proxy <= 1: the scale of every frame
  std::vector<std::string> settings;  // NODE.KNOB=VALUE, applied in order
  bool quiet = false;
  bool timing = false;  // report read, render and write times per image
};

// `morvane script`: a script as the host saves it.
struct ScriptRequest {
  std::string script;
  std::vector<std::string> settings;  // NODE.KNOB=VALUE, applied in order
};

// `morvane farm`: a script's frames rendered as one Slurm job array.
struct FarmRequest {
  std::string script;
  std::optional<FrameRange> frames;  // none: the Root's range, else frame 1
  int chunk = 10;                    // frames per task
  std::string partition;             // empty: the cluster's default
  int max_running = 0;               // tasks at a time; 0: as many as the cluster runs
  int retries = 2;                   // new arrays for failed chunks
  int threads = 0;                   // per task; 0: every core of its machine
  std::vector<std::string> settings;
  bool dry_run = false;  // print the submission, submit nothing
};

// `morvane track`: a curve knob's curves followed through the footage they
// lie on, a keyshape at every frame of a range, the script saved with them.
struct TrackCommandRequest {
  std::string script;
  std::string node;
  std::string knob;    // srcgrid or dstgrid
  std::string frames;  // A-B
  std::string curves;  // "1,3" or "2-4": counted from 1; empty: every curve
  std::string motion = "affine";
  bool backward = false;
  bool between = false;
  bool replace = false;
  bool quiet = false;
  std::string save;  // where the script goes, as `morvane script` prints it
};

// A point to select, KNOB:CURVE.POINT as the command line gives it.
struct PointSelection {
  std::string text;  // as given, for messages
  std::string knob;
  int curve = 0;  // counted from 0
  int point = 0;  // counted from 0
};

// `morvane draw`: the viewer offscreen, into an image file.
struct DrawRequest {
  std::string script;
  std::string output;           // the picture
  std::optional<double> frame;  // none: the Root's first frame, else 1
  std::string node;             // none: the first Morvane node
  double zoom = 1.0;            // picture pixels per image pixel
  std::vector<PointSelection> select;
  std::string events;                 // a viewer events file, applied before drawing
  std::string save;                   // where to save the script after the events
  std::vector<std::string> settings;  // NODE.KNOB=VALUE, applied in order
};

// `morvane view`: the script in an interactive window.
struct ViewRequest {
  std::string script;
  std::string node;  // the node shown first; empty: the first that is not a Read or Write
  int width = 1280, height = 800;
  float zoom = 0.0f;    // the first view's zoom, image centred on whole pixels; 0: fit
  bool timing = false;  // print the latency of every drawn edit and exact image
};

// `morvane new`: a ready morph script for two images.
struct NewRequest {
  std::string source;                // image or #### sequence the morph starts from
  std::string destination;           // image or sequence it ends on
  std::string script;                // the script to write
  std::optional<FrameRange> frames;  // none: 1-24
  std::string output;                // none: renders/NAME.####.png, NAME the script's
  bool suggest = false;              // curve pairs from the features both images share
  bool faces = false;                // curve pairs along one face in each image
  bool force = false;                // overwrite an existing script
  size_t max_pairs = 150;            // the most pairs from features
};

// `morvane suggest`: curve pairs added to a Morvane node of a script.
struct SuggestRequest {
  std::string script;
  std::string node;
  std::optional<double> frame;  // none: the Root's first frame, else 1
  bool faces = false;
  size_t max_pairs = 150;
  std::string save;  // where the script is saved
};

}  // namespace morvane
