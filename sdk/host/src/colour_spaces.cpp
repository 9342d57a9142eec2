// SPDX-License-Identifier: Apache-2.0
// Colour spaces through OpenColorIO: the configuration, names and conversions.
#include "Zy/Host/ColourSpaces.h"

#include <OpenColorIO/OpenColorIO.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "Zy/Host/TextFile.h"

namespace Zy::Host {

namespace OCIO = OCIO_NAMESPACE;

// Both words are knob values with a meaning of their own: resolve_colour_space tests for them
// before it looks a name up, so a configuration's own space or role called default is not reached
// through the knob.
const char* const kDefaultColourSpace = "default";
const char* const kRawColourSpace = "raw";

namespace {

// OpenColorIO 2.1 ships no configuration of its own, so this one is built
// in: what a render needs without any file. Renaming a colour space breaks
// the scripts that name it; add, never rename.
const char* const kBuiltInConfiguration = R"(ocio_profile_version: 2
search_path: ""
strictparsing: true
luma: [0.2126, 0.7152, 0.0722]

roles:
  default: raw
  reference: linear
  scene_linear: linear
  data: raw
  color_picking: sRGB
  matte_paint: sRGB
  texture_paint: sRGB

file_rules:
  - !<Rule> {name: Default, colorspace: default}

displays:
  sRGB:
    - !<View> {name: sRGB, colorspace: sRGB}
    - !<View> {name: raw, colorspace: raw}

active_displays: []
active_views: []

colorspaces:
  - !<ColorSpace>
    name: raw
    description: The file's values as they are, never converted.
    isdata: true
    allocation: uniform

  - !<ColorSpace>
    name: sRGB
    description: The sRGB transfer function (piecewise), Rec.709 primaries.
    allocation: uniform
    to_scene_reference: !<ExponentWithLinearTransform> {gamma: 2.4, offset: 0.055}

  - !<ColorSpace>
    name: linear
    description: Scene-linear light, Rec.709 primaries.
    allocation: lg2
    allocationvars: [-15, 6]

  - !<ColorSpace>
    name: Rec.709
    description: The Rec.709 camera transfer function (piecewise), Rec.709 primaries.
    allocation: uniform
    to_scene_reference: !<ExponentWithLinearTransform> {gamma: 2.22222222222222, offset: 0.099}

  - !<ColorSpace>
    name: Gamma 2.2
    description: A pure power of 2.2 (mirrored below 0), Rec.709 primaries.
    allocation: uniform
    to_scene_reference: !<ExponentTransform> {value: 2.2, style: mirror}
)";

// Callers put the result inside a sentence and add the full stop themselves, so trailing dots and
// blanks go too: "Bad file. \nmore" becomes "Bad file". Text without a line break is kept whole.
std::string first_line(std::string text) {
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

// Holds either a usable config or the reason there is none. The name is set before loading starts,
// so a failure can still be reported by name.
struct Configuration {
  OCIO::ConstConfigRcPtr config;  // null when $OCIO names none that loads
  std::string name;
  std::string error;
};

// Loaded once: $OCIO is the user's choice for the whole process, as it is
// for every program that reads it.
const Configuration& configuration_in_use() {
  // The static's initialiser runs once, even when several threads ask first together. A load that
  // fails with one of the two caught exceptions is remembered as its error text, so later calls
  // report the same reason without trying again.
  static const Configuration loaded = [] {
    Configuration c;
    const char* file = std::getenv("OCIO");
    try {
      // An unset $OCIO and an empty one both choose the built-in configuration.
      if (file && *file) {
        // Read as every text file is (a folder or a pipe in $OCIO is refused
        // at once), its relative paths taken from its own folder.
        c.name = std::string("the colour configuration $OCIO=") + file;
        std::istringstream text(read_text_file(file, "colour configuration"));
        // A parsed configuration is const, and only an editable copy accepts a working folder.
        // Text read from a stream carries no path, so without that folder its relative file names
        // would not start beside the configuration file.
        OCIO::ConfigRcPtr from_file = OCIO::Config::CreateFromStream(text)->createEditableCopy();
        const std::string folder = std::filesystem::absolute(file).parent_path().string();
        from_file->setWorkingDir(folder.c_str());
        c.config = from_file;
      } else {
        c.name = "the built-in colour configuration";
        std::istringstream text(kBuiltInConfiguration);
        c.config = OCIO::Config::CreateFromStream(text);
      }
    } catch (const TextFileError& e) {
      c.config = nullptr;
      // Only the reason is kept, because the name already holds the path; config() joins the two.
      c.error = e.reason();
    } catch (const OCIO::Exception& e) {
      c.config = nullptr;
      c.error = first_line(e.what());
    }
    return c;
  }();
  return loaded;
}

// Callers may use the result without a null check: when loading failed, every call throws the
// remembered error instead.
OCIO::ConstConfigRcPtr config() {
  const Configuration& c = configuration_in_use();
  if (!c.config) throw ColourSpaceError("Cannot use " + c.name + ": " + c.error + ".");
  return c.config;
}

// Joins names as a sentence does: "a", "a and b", "a, b and c"; an empty list gives empty text.
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// The colour space a role names, or empty when the configuration lacks it.
std::string role_space(const OCIO::ConstConfigRcPtr& config, const char* role) {
  // getColorSpace also accepts plain colour space names, so without this test a space that merely
  // shares the role's name would pass for the role.
  if (!config->hasRole(role)) return "";
  const OCIO::ConstColorSpaceRcPtr space = config->getColorSpace(role);
  return space ? space->getName() : "";
}

}  // namespace

// A ColourConversion without an Impl changes nothing; where there is one, its processor is set.
struct ColourConversion::Impl {
  OCIO::ConstCPUProcessorRcPtr processor;
};

namespace {

// The CPU conversion of a processor; none for one that changes nothing.
std::shared_ptr<const ColourConversion::Impl> cpu_of(const OCIO::ConstProcessorRcPtr& processor) {
  // Null here lets apply return at once and per_channel answer true.
  if (processor->isNoOp()) return nullptr;
  auto impl = std::make_shared<ColourConversion::Impl>();
  impl->processor = processor->getOptimizedCPUProcessor(OCIO::BIT_DEPTH_F32, OCIO::BIT_DEPTH_F32,
                                                        OCIO::OPTIMIZATION_DEFAULT);
  return impl;
}

}  // namespace

std::string colour_configuration() {
  return configuration_in_use().name;
}

std::vector<std::string> colour_space_names() {
  const OCIO::ConstConfigRcPtr c = config();
  std::vector<std::string> names;
  for (int i = 0; i < c->getNumColorSpaces(); ++i)
    names.emplace_back(c->getColorSpaceNameByIndex(i));
  // The knob accepts raw under any configuration, so it is listed even where the configuration has
  // no such space, and not twice where it has.
  if (std::find(names.begin(), names.end(), kRawColourSpace) == names.end())
    names.insert(names.begin(), kRawColourSpace);
  return names;
}

// Turns the knob's value into a colour space name. With the built-in configuration, default gives
// linear for float samples (scene_linear role) and sRGB for integer ones (matte_paint role). The
// configuration is fetched first, so one that cannot be used throws even for raw.
std::string resolve_colour_space(const std::string& value, bool float_samples) {
  const OCIO::ConstConfigRcPtr c = config();
  if (value == kRawColourSpace) return value;
  if (value == kDefaultColourSpace) {
    std::string space = role_space(c, float_samples ? OCIO::ROLE_SCENE_LINEAR : "matte_paint");
    // Only integer samples fall back to a space called sRGB; float samples without a scene_linear
    // role are an error.
    if (space.empty() && !float_samples && c->getColorSpace("sRGB")) space = "sRGB";
    if (space.empty())
      throw ColourSpaceError(
          std::string("the colorspace knob is default, but ") + colour_configuration() +
          " has no " + (float_samples ? "scene_linear role" : "matte_paint role and no sRGB") +
          " for " + (float_samples ? "floating-point" : "integer") +
          " samples: set the knob to one of " + listed(colour_space_names()) + ".");
    return space;
  }
  const OCIO::ConstColorSpaceRcPtr space = c->getColorSpace(value.c_str());
  if (!space)
    throw ColourSpaceError(
        "the colorspace knob's value '" + value + "' is not known: " + colour_configuration() +
        " has " + listed(colour_space_names()) + ", and default picks one by the file's samples.");
  // The space's own name is returned, not the text typed: a role such as scene_linear becomes
  // linear in the built-in configuration, which lets between recognise equal spaces by comparing
  // strings.
  return space->getName();
}

ColourConversion ColourConversion::between(const std::string& from, const std::string& to) {
  // Raw at either end means the numbers pass untouched, whatever the other space is. Equal names
  // need no processor either.
  if (from == kRawColourSpace || to == kRawColourSpace || from == to) return {};
  try {
    const OCIO::ConstProcessorRcPtr processor = config()->getProcessor(from.c_str(), to.c_str());
    return ColourConversion(cpu_of(processor));
  } catch (const OCIO::Exception& e) {
    throw ColourSpaceError("Cannot convert from the colour space " + from + " to " + to + ": " +
                           first_line(e.what()) + ".");
  }
}

// Expects a name from resolve_colour_space. The knob word default has no special meaning in
// between, and the built-in configuration would take it as its role for raw.
ColourConversion ColourConversion::to_linear(const std::string& space) {
  return between(space, role_space(config(), OCIO::ROLE_SCENE_LINEAR));
}

ColourConversion ColourConversion::from_linear(const std::string& space) {
  return between(role_space(config(), OCIO::ROLE_SCENE_LINEAR), space);
}

ColourConversion ColourConversion::to_display() {
  const OCIO::ConstConfigRcPtr c = config();
  const std::string display = c->getDefaultDisplay();
  const std::string view = display.empty() ? "" : c->getDefaultView(display.c_str());
  // Without a default display or view there is nothing to convert to, so pixels are shown as they
  // are.
  if (view.empty()) return {};
  try {
    const OCIO::DisplayViewTransformRcPtr transform = OCIO::DisplayViewTransform::Create();
    transform->setSrc(OCIO::ROLE_SCENE_LINEAR);
    transform->setDisplay(display.c_str());
    transform->setView(view.c_str());
    const OCIO::ConstProcessorRcPtr processor = c->getProcessor(transform);
    return ColourConversion(cpu_of(processor));
  } catch (const OCIO::Exception& e) {
    throw ColourSpaceError("Cannot show images on the display " + display + " through its view " +
                           view + ": " + first_line(e.what()) + ".");
  }
}

// True when each output channel depends only on the same input channel, as with a pure transfer
// curve; a change of primaries mixes channels and gives false.
bool ColourConversion::per_channel() const {
  return !impl_ || !impl_->processor->hasChannelCrosstalk();
}

// Converts in place. The stride counts floats from one pixel to the next: 4 for packed RGBA gives
// a step of 16 bytes. The image is described as one row of count pixels with 3 channels, so a
// fourth float such as alpha is left alone.
void ColourConversion::apply(float* pixels, size_t count, int stride) const {
  if (!impl_ || count == 0) return;
  const auto step = static_cast<ptrdiff_t>(stride) * static_cast<ptrdiff_t>(sizeof(float));
  OCIO::PackedImageDesc image(pixels, static_cast<long>(count), 1, 3, OCIO::BIT_DEPTH_F32,
                              sizeof(float), step, step * static_cast<ptrdiff_t>(count));
  impl_->processor->apply(image);
}

}  // namespace Zy::Host
