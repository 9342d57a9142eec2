// SPDX-License-Identifier: Apache-2.0
// Test support: reads an image file with OpenImageIO into an in-memory host
// source, RGBA floats (alpha 1 when the file has none), rows counting upwards
// from the bottom scanline as everywhere in the host.
#pragma once

#include <OpenImageIO/imageio.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Zy/Host/PlaneSource.h"

namespace morvane_test {

inline std::unique_ptr<Zy::Host::PlaneSource> read_source(const std::string& path) {
  auto in = OIIO::ImageInput::open(path);
  if (!in) throw std::runtime_error("Cannot open test image " + path + ": " + OIIO::geterror());
  const OIIO::ImageSpec& spec = in->spec();
  const int w = spec.width, h = spec.height, n = spec.nchannels;
  std::vector<float> pixels(static_cast<size_t>(w) * h * n);
  if (!in->read_image(0, 0, 0, n, OIIO::TypeDesc::FLOAT, pixels.data()))
    throw std::runtime_error("Cannot read test image " + path + ": " + in->geterror());
  Zy::Image::ImagePlane plane(Zy::Image::Box(0, 0, w, h), Zy::Image::Mask_RGBA);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float* file = &pixels[(static_cast<size_t>(h - 1 - y) * w + x) * n];
      float* out = plane.writable_pixel(x, y);
      for (int c = 0; c < 3; ++c) out[c] = file[c < n ? c : 0];
      out[3] = n > 3 ? file[3] : 1.0f;
    }
  auto source = std::make_unique<Zy::Host::PlaneSource>(nullptr);
  source->set_image(std::move(plane), Zy::Image::Format(w, h));
  return source;
}

}  // namespace morvane_test
