// SPDX-License-Identifier: Apache-2.0
// Scanline renderers: the geometry is validated before any row.
#include "Zy/Image/Render.h"

#include "Zy/Image/GeoOp.h"
#include "Zy/Image/ViewerContext.h"

namespace Zy::Image {

Render::Render(Node* node) : Iop(node) {}

void Render::_validate(bool for_real) {
  // The geometry is laid over the input's format, so the info comes first.
  copy_info();
  if (GeoOp* geometry = render_geometry()) {
    geometry->setOutputContext(outputContext());  // laid out in this renderer's pixels
    geometry->validate(for_real);
  }
}

void Render::build_handles(ViewerContext* ctx) {
  GeoOp* geometry = render_geometry();
  if (!geometry) return;
  if (!geometry->preview_shown()) {
    // Built for renders alone so far: build what the viewer draws now.
    geometry->show_preview(true);
    geometry->invalidate();
    try {
      geometry->validate(true);
    } catch (...) {
      geometry->show_preview(false);  // a render need not fail for a preview
      throw;
    }
  }
  ctx->add_geometry(geometry);
}

}  // namespace Zy::Image
