// SPDX-License-Identifier: Apache-2.0
// The viewer's images as OpenGL textures: the node's output, drawn pixel for
// pixel at its box, and the input that textures the preview geometry.
#pragma once

#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Image/Box.h"
#include "Zy/Image/GeoOp.h"
#include "Zy/Image/ImagePlane.h"

namespace Zy::Host {

class ViewerImages {
 public:
  ViewerImages() = default;
  ~ViewerImages();
  ViewerImages(const ViewerImages&) = delete;
  ViewerImages& operator=(const ViewerImages&) = delete;

  // `proxy`: the plane's pixels per image pixel.
  void set_output(ImagePlane plane, float proxy = 1.0f);
  void set_input(ImagePlane plane, const Box& uv_area);
  void clear();

  // Both draw in image pixels through the current OpenGL model-view matrix,
  // uploading a texture first when its image changed.
  void draw_output();
  // Every textured object of the geometry, with the input as its texture;
  // nothing without an input image.
  void draw_preview(const std::vector<GeoOp*>& geometry);

 private:
  struct Texture {
    ImagePlane plane;
    bool dirty = false;
    unsigned name = 0;  // OpenGL texture name, 0 before the first upload
    void upload(bool smooth);
    void release();
  };
  Texture output_;
  float output_proxy_ = 1.0f;
  Texture input_;
  Box uv_area_;
};

}  // namespace Zy::Host
