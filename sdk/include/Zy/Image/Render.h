// SPDX-License-Identifier: Apache-2.0
// Scanline renderers: image operators whose output depends on geometry that
// is validated (hashed and rebuilt) before any row is computed.
#pragma once

#include "Iop.h"

namespace Zy::Image {

class GeoOp;

class Render : public Iop {
 public:
  explicit Render(Node* node);

  // The geometry this renderer shows; null for none.
  virtual GeoOp* render_geometry() { return nullptr; }

  // Draws the geometry as the viewer preview. The first call shows the
  // geometry's preview and builds it at once if a build left it out, so,
  // like validation, it must not overlap the rows of this renderer.
  void build_handles(ViewerContext* ctx) override;

 protected:
  // Takes the info of input 0, then validates the geometry, which rebuilds
  // what its hashes say changed.
  void _validate(bool for_real) override;
};

}  // namespace Zy::Image
