// SPDX-License-Identifier: Apache-2.0
// Colour spaces of image files, through OpenColorIO: the configuration in
// use ($OCIO when it is set, else a small built-in one that needs no file),
// the names a Read's or a Write's colorspace knob takes, and conversions of
// pixels between a file's colour space and the scene-linear space that
// renders work in, and from there to the viewer's display.
//
// The built-in configuration's colour spaces:
//   raw        the file's values as they are, never converted
//   sRGB       the sRGB transfer function (piecewise), Rec.709 primaries
//   linear     scene-linear light, Rec.709 primaries (its scene_linear role)
//   Rec.709    the Rec.709 camera transfer function (piecewise)
// (the piecewise ones as OpenColorIO makes them of a power and an offset,
// continuous at their break)
//   Gamma 2.2  a pure power of 2.2
// and its display "sRGB" shows linear through the sRGB view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Image/Error.h"

namespace Zy::Host {

class ColourSpaceError : public Error {
 public:
  using Error::Error;
};

// The knob value that picks the colour space by the file's samples: for 8
// and 16 bit integers the configuration's matte_paint role (sRGB), for half
// and float samples its scene_linear role (linear), as compositing hosts do.
extern const char* const kDefaultColourSpace;  // "default"
// Never converted, whatever the configuration says.
extern const char* const kRawColourSpace;  // "raw"

// The configuration in use, for messages: "the built-in colour
// configuration" or "the colour configuration $OCIO=PATH".
std::string colour_configuration();
// Its colour spaces, in its order; raw first when it has none of that name.
std::vector<std::string> colour_space_names();

// The colour space a knob's `value` names for a file of integer or of
// floating-point samples: `value` itself, or for "default" the space of that
// kind of sample. Throws ColourSpaceError "... the colour space 'X' is not
// known: the built-in colour configuration has raw, sRGB, ..." for a name the
// configuration lacks (roles name their colour space).
std::string resolve_colour_space(const std::string& value, bool float_samples);

// Converts the red, green and blue of pixels in place; other channels stay.
// Copies share the conversion; applying one is safe from many threads.
class ColourConversion {
 public:
  ColourConversion() = default;  // converts nothing

  // From a resolved colour space to scene linear, and back; raw and the
  // scene-linear space itself convert nothing. Throws ColourSpaceError.
  static ColourConversion to_linear(const std::string& space);
  static ColourConversion from_linear(const std::string& space);
  // Scene linear to the configuration's default display through its default
  // view (the built-in: the sRGB transfer function).
  static ColourConversion to_display();

  bool converts() const { return impl_ != nullptr; }
  // Whether each of red, green and blue comes from that channel alone (a
  // table of each channel's values then converts as the pixels would).
  bool per_channel() const;
  // `count` pixels of `stride` floats each (at least 3), red, green and blue
  // their first three.
  void apply(float* pixels, size_t count, int stride) const;

  struct Impl;  // OpenColorIO's processor, opaque here

 private:
  explicit ColourConversion(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  static ColourConversion between(const std::string& from, const std::string& to);
  std::shared_ptr<const Impl> impl_;
};

}  // namespace Zy::Host
