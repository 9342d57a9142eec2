// SPDX-License-Identifier: Apache-2.0
// The host's generated image sources, registered with the host's own records.
#include "Zy/Host/GeneratedSources.h"

#include "Zy/Image/Knob_Closure.h"
#include "Zy/Image/Row.h"
#include "Zy/Image/Version.h"

namespace Zy::Host {

namespace {
// Adjacent string literals are joined at compile time, so the stamp is one constant shared by the
// three records below.
const char* const kStamp = __DATE__ " for " ZY_IMAGE_VERSION_STRING;

// Gives each source class a plain function with the same signature, so that its address can be
// stored in a Description. The caller receives a new object.
template <class Source>
Op* make(Image::Node* node) {
  return new Source(node);
}

// These records are built during static initialisation. The quoted name is the class name that
// scripts use and that Graph looks up with Op::Description::find.
const Op::Description constant_record("Constant", make<ConstantSource>, kStamp);
const Op::Description gradient_record("Gradient", make<GradientSource>, kStamp);
const Op::Description checkerboard_record("CheckerBoard", make<CheckerboardSource>, kStamp);

// Touches alpha only if the caller asked for it. The row is indexed by absolute X, so the pixels
// written are x up to but not including r.
void fill_alpha_one(int x, int r, const ChannelSet& channels, Row& row) {
  if (!channels.contains(Chan_Alpha)) return;
  float* alpha = row.writable(Chan_Alpha);
  for (int X = x; X < r; ++X) alpha[X] = 1.0f;
}
}  // namespace

// Binds the two size members that _validate reads. The derived classes call this first, which puts
// width and height ahead of their own knobs.
void GeneratedSource::knobs(Knob_Closure& f) {
  f.knob(Int_Knob, IntPtr, &width, "width", "width", nullptr);
  f.knob(Int_Knob, IntPtr, &height, "height", "height", nullptr);
}

void GeneratedSource::_validate(bool) {
  format_ = Format(width, height);
  // Starting from a fresh IopInfo keeps nothing from an earlier validation, when the knobs may
  // have had other values.
  info_ = IopInfo{};
  info_.box = Box(0, 0, width, height);
  // Both pointers refer to the member format_, so they stay valid only as long as this source
  // does, and format_ has to be a member and not a local.
  info_.format = &format_;
  info_.full_size_format = &format_;
  info_.channels = Mask_RGBA;
}

void ConstantSource::knobs(Knob_Closure& f) {
  GeneratedSource::knobs(f);
  f.knob(Float_Knob, FloatPtr, &color[0], "red", "red", nullptr);
  f.knob(Float_Knob, FloatPtr, &color[1], "green", "green", nullptr);
  f.knob(Float_Knob, FloatPtr, &color[2], "blue", "blue", nullptr);
  f.knob(Float_Knob, FloatPtr, &color[3], "alpha", "alpha", nullptr);
}

void ConstantSource::fill_row(int, int x, int r, const ChannelSet& channels, Row& row) {
  for (Channel z : channels) {
    float* out = row.writable(z);
    // Channels up to alpha map to the colour array by z - 1, so channel 1 takes color[0], the red
    // knob. Channels after alpha get zero.
    const float value = z <= Chan_Alpha ? color[z - 1] : 0.0f;
    for (int X = x; X < r; ++X) out[X] = value;
  }
}

// Red rises from left to right, blue is its complement, and green rises with y. Values are taken
// at pixel centres, so a width of 4 gives red 0.125, 0.375, 0.625 and 0.875, and neither 0 nor 1
// is reached inside the frame.
void GradientSource::fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  if (channels.contains(Chan_Red) || channels.contains(Chan_Blue)) {
    float* red = channels.contains(Chan_Red) ? row.writable(Chan_Red) : nullptr;
    float* blue = channels.contains(Chan_Blue) ? row.writable(Chan_Blue) : nullptr;
    for (int X = x; X < r; ++X) {
      const float value = (static_cast<float>(X) + 0.5f) / w;
      if (red) red[X] = value;
      if (blue) blue[X] = 1.0f - value;
    }
  }
  if (channels.contains(Chan_Green)) {
    float* green = row.writable(Chan_Green);
    // Green depends on the row alone, so it is worked out once per call.
    const float value = (static_cast<float>(y) + 0.5f) / h;
    for (int X = x; X < r; ++X) green[X] = value;
  }
  fill_alpha_one(x, r, channels, row);
}

void CheckerboardSource::knobs(Knob_Closure& f) {
  GeneratedSource::knobs(f);
  f.knob(Int_Knob, IntPtr, &size, "size", "square size", nullptr);
}

void CheckerboardSource::fill_row(int y, int x, int r, const ChannelSet& channels, Row& row) {
  // A size of zero or less is treated as 1, which keeps the divisions below defined.
  const int square = size > 0 ? size : 1;
  const bool odd_row = (y / square) % 2 != 0;
  for (Channel z : channels) {
    if (z == Chan_Alpha) continue;
    float* out = row.writable(z);
    for (int X = x; X < r; ++X) {
      // A square is light when its column and row numbers are both even or both odd. With size 64,
      // pixel (0, 0) gives 0.9, (64, 0) gives 0.1 and (64, 64) gives 0.9 again.
      const bool light = ((X / square) % 2 != 0) == odd_row;
      out[X] = light ? 0.9f : 0.1f;
    }
  }
  fill_alpha_one(x, r, channels, row);
}

}  // namespace Zy::Host
