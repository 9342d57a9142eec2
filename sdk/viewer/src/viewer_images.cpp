// SPDX-License-Identifier: Apache-2.0
// Image textures and the textured preview mesh.
#include "viewer_images.h"

// OpenGL is called as ::glName: the plug-in API's drawing layer of the same
// names (Zy/Image/GL.h) is visible in this namespace.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Zy/Image/GeometryList.h"
#include "Zy/Image/Mesh.h"

namespace Zy::Host {

namespace {

uint8_t to_byte(float v) {
  if (!(v > 0.0f)) return 0;  // also a NaN
  if (v >= 1.0f) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// The plane's red, green and blue as opaque 8-bit RGBA, bottom row first;
// absent channels are 0.
std::vector<uint8_t> rgba_bytes(const ImagePlane& plane) {
  const Box& b = plane.box();
  std::vector<uint8_t> bytes(static_cast<size_t>(b.w()) * static_cast<size_t>(b.h()) * 4);
  const int r = plane.index(Chan_Red), g = plane.index(Chan_Green), bl = plane.index(Chan_Blue);
  size_t k = 0;
  for (int y = b.y(); y < b.t(); ++y)
    for (int x = b.x(); x < b.r(); ++x, k += 4) {
      const float* p = plane.pixel(x, y);
      bytes[k] = r >= 0 ? to_byte(p[r]) : 0;
      bytes[k + 1] = g >= 0 ? to_byte(p[g]) : 0;
      bytes[k + 2] = bl >= 0 ? to_byte(p[bl]) : 0;
      bytes[k + 3] = 255;
    }
  return bytes;
}

}  // namespace

ViewerImages::~ViewerImages() {
  output_.release();
  input_.release();
}

void ViewerImages::Texture::upload(bool smooth) {
  if (!dirty) return;
  dirty = false;
  if (plane.box().empty()) return;
  if (!name) ::glGenTextures(1, &name);
  ::glBindTexture(GL_TEXTURE_2D, name);
  const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
  ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  ::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const std::vector<uint8_t> bytes = rgba_bytes(plane);
  ::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, plane.box().w(), plane.box().h(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, bytes.data());
}

void ViewerImages::Texture::release() {
  if (name) ::glDeleteTextures(1, &name);
  name = 0;
}

void ViewerImages::set_output(ImagePlane plane, float proxy) {
  output_proxy_ = proxy;
  output_.plane = std::move(plane);
  output_.dirty = true;
}

void ViewerImages::set_input(ImagePlane plane, const Box& uv_area) {
  input_.plane = std::move(plane);
  input_.dirty = true;
  uv_area_ = uv_area;
}

void ViewerImages::clear() {
  set_output(ImagePlane());
  set_input(ImagePlane(), Box());
}

void ViewerImages::draw_output() {
  output_.upload(false);
  const Box& b = output_.plane.box();
  if (b.empty() || !output_.name) return;
  const float s = output_proxy_;
  ::glEnable(GL_TEXTURE_2D);
  ::glBindTexture(GL_TEXTURE_2D, output_.name);
  ::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  ::glBegin(GL_QUADS);
  ::glTexCoord2f(0, 0), ::glVertex2f(b.x() / s, b.y() / s);
  ::glTexCoord2f(1, 0), ::glVertex2f(b.r() / s, b.y() / s);
  ::glTexCoord2f(1, 1), ::glVertex2f(b.r() / s, b.t() / s);
  ::glTexCoord2f(0, 1), ::glVertex2f(b.x() / s, b.t() / s);
  ::glEnd();
  ::glDisable(GL_TEXTURE_2D);
}

void ViewerImages::draw_preview(const std::vector<GeoOp*>& geometry) {
  input_.upload(true);
  const Box& b = input_.plane.box();
  if (b.empty() || !input_.name || uv_area_.empty()) return;
  // Texture coordinates of the plane from the geometry's, which span uv_area.
  const float su = static_cast<float>(uv_area_.w()) / static_cast<float>(b.w());
  const float sv = static_cast<float>(uv_area_.h()) / static_cast<float>(b.h());
  const float ou = static_cast<float>(uv_area_.x() - b.x()) / static_cast<float>(b.w());
  const float ov = static_cast<float>(uv_area_.y() - b.y()) / static_cast<float>(b.h());
  ::glEnable(GL_TEXTURE_2D);
  ::glBindTexture(GL_TEXTURE_2D, input_.name);
  ::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  for (GeoOp* op : geometry) {
    GeometryList& list = op->geometry();
    for (int o = 0; o < list.objects(); ++o) {
      GeoInfo& object = list.object(o);
      if (object.display_mode != Display_Textured || !object.visible) continue;
      const Attribute* uv = object.attribute(Group_Points, "uv");
      if (!uv || uv->floats_per_element() < 2) continue;
      const int points = static_cast<int>(object.points.size());
      ::glMatrixMode(GL_MODELVIEW);
      ::glPushMatrix();
      ::glMultMatrixf(object.matrix.array());
      ::glBegin(GL_TRIANGLES);
      for (const auto& primitive : object.primitives) {
        const auto* mesh = dynamic_cast<const Mesh*>(primitive.get());
        if (!mesh) continue;
        for (int f = 0; f < mesh->face_count(); ++f) {
          const std::array<int, 4> q = mesh->face(f);
          if (std::any_of(q.begin(), q.end(),
                          [&](int i) { return i < 0 || i >= points || i >= uv->size(); }))
            continue;
          for (int corner : {q[0], q[1], q[2], q[0], q[2], q[3]}) {
            const float* t = uv->element(corner);
            ::glTexCoord2f(ou + su * t[0], ov + sv * t[1]);
            ::glVertex2f(object.points[static_cast<size_t>(corner)].x,
                         object.points[static_cast<size_t>(corner)].y);
          }
        }
      }
      ::glEnd();
      ::glPopMatrix();
    }
  }
  ::glDisable(GL_TEXTURE_2D);
}

}  // namespace Zy::Host
