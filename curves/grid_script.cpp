// SPDX-License-Identifier: Apache-2.0
// Writer and reader of the curve knob's script text.
#include "grid_script.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "Zy/Image/ScriptText.h"
#include "keyshapes.h"

namespace Zarn::Morvane {

namespace {

using Zy::Image::is_blank;

// --- Writer ---------------------------------------------------------------

int count_of(size_t size) {
  return static_cast<int>(size);
}

// One stroke data set; `indent` is the extra indentation inside keyshapes.
void write_stroke(std::ostream& out, const Stroke& curve, const char* indent) {
  out << " {" << std::endl;
  out << indent << "        1 " << count_of(curve.points.size()) << " " << curve.flags << " 0"
      << std::endl;
  for (const ControlPoint& p : curve.points) {
    out << indent << "        " << p.x << " " << p.y << " " << p.in_dx << " " << p.in_dy << " "
        << p.out_dx << " " << p.out_dy << " " << p.flags << std::endl;
  }
  out << indent << "      } ";
}

// --- Reader ---------------------------------------------------------------

constexpr const char* kUnsupportedGrid = "Unsupported Grid data set.\n";
constexpr const char* kUnsupportedGridReadAnyway =
    "Unsupported Grid data set. Attempting to read anyway.\n";
constexpr const char* kUnsupportedGridSkipping = "Unsupported Grid data set. Skipping.\n";
constexpr const char* kUnsupportedStrokeReadAnyway =
    "Unsupported Stroke data set. Attempting to read anyway.\n";

// The least text that each element needs after its count has been read:
// every token takes at least one character and one blank before it. A curve
// has five tokens before its points, a point has seven.
constexpr size_t kMinCurveChars = 10;
constexpr size_t kMinPointChars = 14;

// A cursor over text that need not be NUL-terminated: every access is
// bounded by the text's length, and numbers are converted from a copy of
// their token.
class ScriptCursor {
 public:
  explicit ScriptCursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  bool next_is(char c) const { return !at_end() && text_[pos_] == c; }
  void advance() { ++pos_; }
  size_t remaining() const { return text_.size() - pos_; }

  void skip_blanks() {
    while (!at_end() && is_blank(text_[pos_])) ++pos_;
  }
  void skip_token() {
    while (!at_end() && !is_blank(text_[pos_])) ++pos_;
  }
  void skip_blanks_and_token() {
    skip_blanks();
    skip_token();
  }

  // A token read as with atoi: leading digits only ("12abc" is 12), 0 when
  // there are none or the text has ended. Values beyond int saturate instead
  // of overflowing.
  int read_int() {
    if (!take_token()) return 0;
    const long value = std::strtol(token_.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
  }

  // A token read as with atof; 0 when the text has ended.
  double read_number() {
    if (!take_token()) return 0.0;
    return std::strtod(token_.c_str(), nullptr);
  }

 private:
  bool take_token() {
    skip_blanks();
    if (at_end()) return false;
    const size_t start = pos_;
    skip_token();
    token_.assign(text_.substr(start, pos_ - start));
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string token_;
};

// Whether `count` elements of `min_chars` each can fit in what is left.
bool count_fits(const ScriptCursor& cursor, int count, size_t min_chars) {
  return count >= 0 && static_cast<size_t>(count) <= cursor.remaining() / min_chars;
}

void report_bad_count(const char* what, int count) {
  const std::string message = "Unsupported Grid data set: a " + std::string(what) + " of " +
                              std::to_string(count) +
                              " is negative or more than the rest of the text can hold.\n";
  std::fputs(message.c_str(), stderr);
}

// One stroke data set into `curve`; false when its point count is rejected.
bool read_stroke(ScriptCursor& cursor, Stroke& curve) {
  cursor.skip_blanks_and_token();  // opening brace, not examined
  if (cursor.read_int() > kGridBlockVersion) std::fputs(kUnsupportedStrokeReadAnyway, stderr);
  const int point_count = cursor.read_int();
  curve.flags = cursor.read_int();
  cursor.skip_blanks_and_token();  // reserved
  if (!count_fits(cursor, point_count, kMinPointChars)) {
    report_bad_count("point count", point_count);
    return false;
  }
  curve.points.resize(static_cast<size_t>(point_count));
  for (ControlPoint& p : curve.points) {
    p.x = static_cast<float>(cursor.read_number());
    p.y = static_cast<float>(cursor.read_number());
    p.in_dx = static_cast<float>(cursor.read_number());
    p.in_dy = static_cast<float>(cursor.read_number());
    p.out_dx = static_cast<float>(cursor.read_number());
    p.out_dy = static_cast<float>(cursor.read_number());
    p.flags = cursor.read_int();
  }
  cursor.skip_blanks_and_token();  // closing brace, not examined
  return true;
}

enum class BlockResult { kRead, kNewerVersion, kBadCount };

// A curve-set block after its opening brace: version, curve count, two
// reserved fields, then the stroke data sets. A newer version is reported and
// read anyway; the caller decides what that means.
BlockResult read_curve_block(ScriptCursor& cursor, StrokeSet& set) {
  const bool newer = cursor.read_int() > kGridBlockVersion;
  if (newer) std::fputs(kUnsupportedGridReadAnyway, stderr);
  const int curve_count = cursor.read_int();
  cursor.skip_blanks_and_token();
  cursor.skip_blanks_and_token();
  if (!count_fits(cursor, curve_count, kMinCurveChars)) {
    report_bad_count("curve count", curve_count);
    return BlockResult::kBadCount;
  }
  resize_curves(set, static_cast<size_t>(curve_count));
  for (Stroke& curve : set.curves) {
    if (!read_stroke(cursor, curve)) return BlockResult::kBadCount;
  }
  return newer ? BlockResult::kNewerVersion : BlockResult::kRead;
}

// The keyshape block after its opening brace. The table is cleared first, so
// a failure leaves only the keys read before it.
bool read_keyshape_block(ScriptCursor& cursor, KeyshapeTable& keyshapes) {
  keyshapes.clear();
  const int version = cursor.read_int();
  const int key_count = cursor.read_int();
  for (int reserved = 0; reserved < 3; ++reserved) cursor.skip_blanks_and_token();
  if (version > kGridBlockVersion) {
    std::fputs(kUnsupportedGridSkipping, stderr);
    return false;
  }
  // Past the end of the text an entry reads nothing and sets nothing, so the
  // loop stops there: a huge count cannot keep the reader spinning.
  for (int k = 0; k < key_count && !cursor.at_end(); ++k) {
    const double frame = cursor.read_number();
    cursor.skip_blanks();
    if (!cursor.next_is('{')) continue;
    cursor.advance();
    StrokeSet set;
    if (read_curve_block(cursor, set) != BlockResult::kRead) return false;
    set_keyshape(keyshapes, frame, set);
    cursor.skip_blanks();
    if (cursor.next_is('}')) cursor.advance();
  }
  return true;
}

}  // namespace

void write_grid_script(std::ostream& out, const StrokeSet& current_curves,
                       const KeyshapeTable& keyshapes, int mask_mode, bool braces) {
  const std::vector<Stroke>& curves = current_curves.curves;
  const int first_point_count = curves.empty() ? 0 : count_of(curves.front().points.size());
  if (braces) out << " {" << std::endl;
  out << "    2 " << first_point_count << " " << count_of(curves.size()) << " " << mask_mode << " "
      << " {" << std::endl;
  out << "      1 " << count_of(curves.size()) << " 0 0";
  for (const Stroke& curve : curves) write_stroke(out, curve, "");
  out << std::endl
      << "    } "
      << " {" << std::endl;
  out << "      1 " << count_of(keyshapes.size()) << " 0 0 0 ";
  for (const auto& [frame, set] : keyshapes) {
    out << std::endl
        << "      " << frame << " "
        << " {" << std::endl;
    out << "  "
        << "      1 " << count_of(set->curves.size()) << " 0 0";
    for (const Stroke& curve : set->curves) write_stroke(out, curve, "  ");
    out << "  " << std::endl << "    } ";
  }
  out << std::endl << "    } ";
  if (braces) out << std::endl << "  } ";
}

bool read_grid_script(std::string_view text, StrokeSet& current_curves, KeyshapeTable& keyshapes,
                      int& mask_mode, const std::function<void()>& announce_change) {
  ScriptCursor cursor(text);
  cursor.skip_blanks();
  if (cursor.at_end() || cursor.read_int() != kGridScriptVersion) {
    std::fputs(kUnsupportedGrid, stderr);
    return false;
  }
  // The header's point and curve counts are informative only: the block below
  // carries the real ones.
  cursor.skip_blanks_and_token();
  cursor.skip_blanks_and_token();
  mask_mode = cursor.read_int();

  cursor.skip_blanks();
  if (cursor.next_is('{')) {
    cursor.advance();
    const BlockResult result = read_curve_block(cursor, current_curves);
    if (result != BlockResult::kRead) return false;
  }
  cursor.skip_blanks();
  if (cursor.next_is('}')) cursor.advance();
  cursor.skip_blanks();
  if (cursor.next_is('{')) {
    cursor.advance();
    if (!read_keyshape_block(cursor, keyshapes)) return false;
  }
  announce_change();
  return true;
}

}  // namespace Zarn::Morvane
