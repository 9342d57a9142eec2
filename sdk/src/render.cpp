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
  if (GeoOp* geometry = render_geometry()) ctx->add_geometry(geometry);
}

}  // namespace Zy::Image
