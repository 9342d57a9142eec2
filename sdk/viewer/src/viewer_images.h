// SPDX-License-Identifier: Apache-2.0
// The viewer's images as OpenGL textures: the node's output, drawn pixel for
// pixel at its box, and the inputs that texture the preview geometry, one
// for each image the geometry's materials take (a morph's two photographs).
#pragma once

#include <map>
#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Image/Box.h"
#include "Zy/Image/GeoOp.h"
#include "Zy/Image/GeometryList.h"
#include "Zy/Image/ImagePlane.h"
#include "Zy/Image/Iop.h"

namespace Zy::Host {

enum class ShownChannels;

class ViewerImages {
 public:
  ViewerImages();
  ~ViewerImages();
  ViewerImages(const ViewerImages&) = delete;
  ViewerImages& operator=(const ViewerImages&) = delete;

  // `proxy`: the plane's pixels per image pixel.
  void set_output(ImagePlane plane, float proxy = 1.0f);
  const ImagePlane& output() const { return output_.plane; }
  float output_proxy() const { return output_proxy_; }
  // The texture of the objects whose material's input 0 is `source`.
  void set_input(const Iop* source, ImagePlane plane, const Box& uv_area);
  void clear();
  // Every texture shows these channels from its next draw on.
  void set_channels(ShownChannels channels);
  ShownChannels channels() const { return channels_; }

  // Both draw in image pixels through the current OpenGL model-view matrix,
  // uploading a texture first when its image changed.
  void draw_output();
  // Every visible textured object of the geometry, in order, with the image
  // of its material's input; an object whose input has no image is left
  // out. An object with a point attribute "alpha" is blended over what is
  // under it with that opacity.
  void draw_preview(const std::vector<GeoOp*>& geometry);

 private:
  struct Texture {
    ImagePlane plane;
    bool dirty = false;
    unsigned name = 0;        // OpenGL texture name, 0 before the first upload
    Box uv_area;              // what texture coordinates 0 to 1 span (inputs)
    bool srgb_codes = false;  // uploaded as sRGB, which OpenGL reads as linear
    // Uploads when the image or `srgb` changed.
    void upload(bool smooth, ShownChannels channels, bool srgb);
    void release();
  };
  void draw_object(GeoInfo& object, Texture& texture);

  Texture output_;
  float output_proxy_ = 1.0f;
  std::map<const Iop*, Texture> inputs_;
  ShownChannels channels_;
};

}  // namespace Zy::Host
