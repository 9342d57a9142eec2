// SPDX-License-Identifier: Apache-2.0
// Values and animation keys handed as text to a point or to the jack centre.
//
// Malformed text: reading stops at the first number that does not read.
// Everything complete before it is applied (a value, or a frame and value
// pair); nothing after it is, since a stream in its failure state reads
// nothing more and no later number could be placed reliably.
//
// Positions are floats: a value that reads as a double but lies beyond a
// float's range (or a move that would take a point there) would be stored
// as infinity and saved as a number no script reads back. It is not
// applied, and the node warns naming the knob, the point and the value.
#include "handle_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iostream>
#include <sstream>
#include <vector>

#include "Zy/Image/Op.h"
#include "curve_edits.h"
#include "curves/grid_knob.h"
#include "edit_messages.h"
#include "handle_index.h"
#include "point_editing.h"
#include "transform_jack.h"

namespace Zarn::Morvane {

namespace {

using Zy::Image::Vector2;
using Zy::Image::ViewerContext;

constexpr char kValuesMarker[] = ":zarn:values:";
constexpr char kKeyframesMarker[] = ":zarn:keyframes:";
constexpr size_t kValuesLength = sizeof kValuesMarker - 1;
constexpr size_t kKeyframesLength = sizeof kKeyframesMarker - 1;
static_assert(kValuesLength == 13 && kKeyframesLength == 16, "the markers' lengths are fixed");

bool starts_with(const char* text, const char* marker, size_t length) {
  return std::strncmp(text, marker, length) == 0;
}

struct Key {
  double frame;
  double value;
};
struct ChannelRecord {
  int channel = 0;
  std::vector<Key> keys;
};

// The records of keyframes text, up to the first number that does not read.
std::vector<ChannelRecord> read_records(std::istream& in) {
  std::vector<ChannelRecord> records;
  int count = 0;
  in >> count;
  for (int r = 0; r < count; ++r) {
    ChannelRecord record;
    int keys = 0;
    if (!(in >> record.channel >> keys)) break;
    for (int m = 0; m < keys; ++m) {
      Key key{};
      if (!(in >> key.frame >> key.value)) break;
      record.keys.push_back(key);
    }
    records.push_back(std::move(record));
    if (!in) break;
  }
  return records;
}

bool is_position_channel(int channel) {
  return channel == 0 || channel == 1;
}

bool fits_float(double value) {
  return std::isfinite(value) && std::fabs(value) <= FLT_MAX;
}

// Warns the user through the knob's node (the standard error stream
// without one).
void warn(const Grid_Knob& k, const std::string& message) {
  if (const Zy::Image::Op* op = k.op())
    op->warning(message);
  else
    std::cerr << message << '\n';
}

std::string number_text(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// `what` names the handle ("point 2 of curve 1"); the jack's moves leave
// the selected points, a point's text that point.
void warn_out_of_range(const Grid_Knob& k, const std::string& what, double value) {
  const bool jack = what.rfind("the transform jack", 0) == 0;
  warn(k, "The text handed to " + what + " of " + k.name() + " asks for " + number_text(value) +
              ", beyond the positions a float holds (" + number_text(FLT_MAX) + " either way); " +
              (jack ? "the selected points were left where they are."
                    : "the point was left where it is."));
}

// Moves every point of `set` whose handle the host has selected by (dx, dy),
// unless that would take one beyond a float's range: then none moves and
// the answer is false.
bool move_selected(const Grid_Knob& k, ViewerContext* ctx, StrokeSet& set, float dx, float dy) {
  std::vector<ControlPoint*> selected;
  for (size_t i = 0; i < set.curves.size(); ++i) {
    for (size_t j = 0; j < set.curves[i].points.size(); ++j) {
      if (!k.is_selected(ctx, point_callback,
                         point_handle(static_cast<int>(i), static_cast<int>(j))))
        continue;
      ControlPoint& p = set.curves[i].points[j];
      if (!std::isfinite(p.x + dx) || !std::isfinite(p.y + dy)) return false;
      selected.push_back(&p);
    }
  }
  for (ControlPoint* p : selected) p->x += dx, p->y += dy;
  return true;
}

}  // namespace

bool read_point_text(Grid_Knob& k, ViewerContext* ctx, int index) {
  k.new_undo(nullptr);
  const PointHandle h = decode_point_handle(index);
  if (h.part != kPointPart) return false;
  const char* text = ctx->text_ ? ctx->text_ : "";
  auto point = [&]() -> ControlPoint* {
    if (!valid_point(k.current_curves, h.curve, h.point)) return nullptr;
    return &k.current_curves.curves[static_cast<size_t>(h.curve)]
                .points[static_cast<size_t>(h.point)];
  };
  const std::string which =
      "point " + std::to_string(h.point) + " of curve " + std::to_string(h.curve);
  if (starts_with(text, kValuesMarker, kValuesLength)) {
    ControlPoint* p = point();
    if (!p) return false;
    std::istringstream in(text + kValuesLength);
    int n = 0;
    in >> n;
    double position[2] = {p->x, p->y};
    for (int i = 0; i < std::min(n, 2); ++i) {
      double v = 0.0;
      // A number too large even for a double fails to read as its largest.
      const bool read = static_cast<bool>(in >> v);
      if (!read && std::fabs(v) != DBL_MAX) break;
      if (!read || !fits_float(v)) {
        warn_out_of_range(k, which, v);
        return true;
      }
      position[i] = v;
    }
    p->x = static_cast<float>(position[0]), p->y = static_cast<float>(position[1]);
    set_keyshape(k.keyshapes, shown_frame(k), k.current_curves);
    report_edit(k,
                "Set " + point_name(h.curve, h.point) + " to " + position_text(p->x, p->y) + ".");
  } else if (starts_with(text, kKeyframesMarker, kKeyframesLength)) {
    std::istringstream in(text + kKeyframesLength);
    int keys = 0;
    for (const ChannelRecord& record : read_records(in)) {
      if (!is_position_channel(record.channel)) continue;
      for (const Key& key : record.keys) {
        if (!fits_float(key.value)) {
          warn_out_of_range(k, which + " at frame " + number_text(key.frame), key.value);
          continue;
        }
        // Derives the curves of that frame unless it is the cached one.
        k.evaluate(key.frame);
        ControlPoint* p = point();
        if (!p) continue;
        (record.channel == 0 ? p->x : p->y) = static_cast<float>(key.value);
        set_keyshape(k.keyshapes, key.frame, k.current_curves);
        ++keys;
      }
    }
    if (keys > 0)
      report_edit(k, "Set " + std::to_string(keys) + (keys == 1 ? " key of " : " keys of ") +
                         point_name(h.curve, h.point) + ".");
  } else {
    return false;
  }
  k.changed();
  return true;
}

// Keys of the jack position. Each listed frame's keyshape carries only the
// move of its own channel's pair at that frame: all pairs are measured from
// the jack position before the drop, so moving the curves cumulatively would
// put the jack at the sum of the earlier moves and its own (keys x = 110 and
// x = 120 from x = 100 would land at 110 and 130). The move is applied to the
// keyshape at the pair's frame, so an x and a y record for one frame combine.
bool read_jack_text(Grid_Knob& k, ViewerContext* ctx) {
  const char* text = ctx->text_ ? ctx->text_ : "";
  k.new_undo(nullptr);  // so that the move can be undone
  const Vector2 jack = k.jack_center + k.jack_offset;
  if (starts_with(text, kValuesMarker, kValuesLength)) {
    std::istringstream in(text + kValuesLength);
    Vector2 target = jack;
    int n = 0;
    float v = 0.0f;
    in >> n;
    if (n > 0 && in >> v) target.x = v;
    if (n > 1 && in >> v) target.y = v;
    const Vector2 d = target - k.jack_center - k.jack_offset;
    if (move_selected(k, ctx, k.current_curves, d.x, d.y)) {
      k.jack_offset = k.jack_offset + d;
      remember_jack_points(k, ctx);  // the jack's own move
      commit_autokey(k, shown_frame(k));
      report_edit(k, "Moved the selected points by " + position_text(d.x, d.y) + ".");
    } else {
      warn_out_of_range(k, "the transform jack",
                        std::fabs(target.x) > std::fabs(target.y) ? static_cast<double>(target.x)
                                                                  : static_cast<double>(target.y));
    }
  } else if (starts_with(text, kKeyframesMarker, kKeyframesLength)) {
    const float shown = static_cast<float>(shown_frame(k));
    std::istringstream in(text + kKeyframesLength);
    const std::vector<ChannelRecord> records = read_records(in);
    // Every listed frame gets its key from the current curves first, so that
    // the moves below, of x and of y, add up in it.
    for (const ChannelRecord& record : records) {
      if (!is_position_channel(record.channel)) continue;
      for (const Key& key : record.keys) set_keyshape(k.keyshapes, key.frame, k.current_curves);
    }
    Vector2 shown_move;
    for (const ChannelRecord& record : records) {
      if (!is_position_channel(record.channel)) continue;
      const bool along_x = record.channel == 0;
      for (const Key& key : record.keys) {
        const float d = static_cast<float>(key.value) - (along_x ? jack.x : jack.y);
        auto found = k.keyshapes.find(key.frame);
        if (found == k.keyshapes.end()) continue;  // a frame that is not finite keeps no key
        if (!fits_float(key.value) ||
            !move_selected(k, ctx, *found->second, along_x ? d : 0.0f, along_x ? 0.0f : d)) {
          warn_out_of_range(k, "the transform jack at frame " + number_text(key.frame), key.value);
          continue;
        }
        if (key.frame == static_cast<double>(shown)) (along_x ? shown_move.x : shown_move.y) = d;
      }
    }
    k.jack_offset = k.jack_offset + shown_move;
    report_edit(k, "Set keys of the selected points.");
  } else {
    return false;
  }
  k.changed();
  return true;
}

}  // namespace Zarn::Morvane
