// What a viewer hands to the operators and knobs that draw into it.
#pragma once

#include <vector>

namespace Zy::Image {

class GeoOp;

class ViewerContext {
 public:
  // Non-zero while the viewer shows something other than the 2D image
  // (a 3D view, say), where image handles are not drawn.
  int viewer_mode() const { return viewer_mode_; }
  void set_viewer_mode(int mode) { viewer_mode_ = mode; }

  // Geometry that operators asked to be drawn as a preview.
  void add_geometry(GeoOp* geometry) { geometry_.push_back(geometry); }
  const std::vector<GeoOp*>& geometry() const { return geometry_; }

 private:
  int viewer_mode_ = 0;
  std::vector<GeoOp*> geometry_;
};

}  // namespace Zy::Image
