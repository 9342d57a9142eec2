// SPDX-License-Identifier: Apache-2.0
// Image textures and the textured preview mesh.
#include "viewer_images.h"

// OpenGL is called as ::glName: the plug-in API's drawing layer of the same
// names (Zy/Image/GL.h) is visible in this namespace.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Zy/Host/ColourSpaces.h"
#include "Zy/Host/Viewer.h"
#include "Zy/Image/GeometryList.h"
#include "Zy/Image/Mesh.h"

namespace Zy::Host {

namespace {

// Whether what is drawn to holds sRGB codes that OpenGL can blend in linear
// light (GL_FRAMEBUFFER_SRGB), as the offscreen picture and the window ask.
bool srgb_framebuffer() {
  // Binding 0 is the default framebuffer. It has no GL_COLOR_ATTACHMENT0, so its back buffer is
  // queried instead.
  GLint bound = 0;
  ::glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  GLint encoding = GL_LINEAR;
  ::glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER,
                                          bound ? GL_COLOR_ATTACHMENT0 : GL_BACK_LEFT,
                                          GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
  // A query that fails counts as no, and draw_preview() then blends the display codes as they are.
  return ::glGetError() == GL_NO_ERROR && encoding == GL_SRGB;
}

// Rounds to the nearest code, halves upward: 0.5 gives 127.5 and so 128. The two tests keep
// infinities and out-of-range values away from the cast.
uint8_t to_byte(float v) {
  if (!(v > 0.0f)) return 0;  // also a NaN
  if (v >= 1.0f) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// The plane's red, green and blue, or one channel (or the colour's
// luminance, Rec. 709 weights) as grey, scene linear, as the display shows
// them: opaque 8-bit RGBA, bottom row first; absent colour channels are 0
// and an absent alpha is opaque.
std::vector<uint8_t> rgba_bytes(const ImagePlane& plane, ShownChannels channels) {
  const Box& b = plane.box();
  const auto w = static_cast<size_t>(b.w());
  std::vector<uint8_t> bytes(w * static_cast<size_t>(b.h()) * 4);
  // A negative index marks a channel the plane lacks; the loop below tests for it before reading
  // the pixel.
  const int r = plane.index(Chan_Red), g = plane.index(Chan_Green), bl = plane.index(Chan_Blue);
  const int a = plane.index(Chan_Alpha);
  const ColourConversion display = ColourConversion::to_display();
  std::vector<float> row(w * 3);
  size_t k = 0;
  // Rows run upward from the box's lowest, which is the order glTexImage2D expects, so nothing has
  // to be flipped.
  for (int y = b.y(); y < b.t(); ++y) {
    for (int x = b.x(); x < b.r(); ++x) {
      const float* p = plane.pixel(x, y);
      const float red = r >= 0 ? p[r] : 0.0f, green = g >= 0 ? p[g] : 0.0f;
      const float blue = bl >= 0 ? p[bl] : 0.0f, alpha = a >= 0 ? p[a] : 1.0f;
      // Pixels are addressed in box coordinates but the row starts at 0: with a box from x = 10,
      // the pixel at 12 is written at offset 6.
      float* shown = row.data() + static_cast<size_t>(x - b.x()) * 3;
      shown[0] = red, shown[1] = green, shown[2] = blue;
      float grey = 0.0f;
      switch (channels) {
        case ShownChannels::Rgb:
          break;
        case ShownChannels::Red:
          grey = red;
          break;
        case ShownChannels::Green:
          grey = green;
          break;
        case ShownChannels::Blue:
          grey = blue;
          break;
        case ShownChannels::Alpha:
          grey = alpha;
          break;
        case ShownChannels::Luminance:
          // Weighted before the display conversion, because the weights hold for linear light.
          // They add up to 1, so a grey of 0.5 stays 0.5.
          grey = 0.2126f * red + 0.7152f * green + 0.0722f * blue;
          break;
      }
      if (channels != ShownChannels::Rgb) shown[0] = shown[1] = shown[2] = grey;
    }
    // Converts a whole row at once, after the channel choice, so a single channel shown as grey
    // goes through the same display curve as colour does.
    display.apply(row.data(), w, 3);
    for (size_t i = 0; i < w; ++i, k += 4) {
      bytes[k] = to_byte(row[3 * i]);
      bytes[k + 1] = to_byte(row[3 * i + 1]);
      bytes[k + 2] = to_byte(row[3 * i + 2]);
      bytes[k + 3] = 255;
    }
  }
  return bytes;
}

}  // namespace

// The header only forward-declares ShownChannels and cannot name its values, so the starting value
// is set here.
ViewerImages::ViewerImages() : channels_(ShownChannels::Rgb) {}

// Texture has no destructor of its own, so its OpenGL names are deleted here. The OpenGL context
// that holds them must still be current.
ViewerImages::~ViewerImages() {
  output_.release();
  for (auto& [source, texture] : inputs_) texture.release();
}

// Does nothing when neither the image nor the encoding has changed. `smooth` is not part of that
// test, which works because each texture is always uploaded with the same value: false for the
// output, true for the inputs.
void ViewerImages::Texture::upload(bool smooth, ShownChannels channels, bool srgb) {
  if (!dirty && srgb == srgb_codes) return;
  dirty = false;
  srgb_codes = srgb;
  // An emptied plane keeps its old texture name and pixels, so the drawing code has to test the
  // box and not just the name.
  if (plane.box().empty()) return;
  if (!name) ::glGenTextures(1, &name);
  ::glBindTexture(GL_TEXTURE_2D, name);
  // The filter must be set even for nearest sampling: OpenGL's default minifying filter needs
  // mipmaps, and none are uploaded.
  const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
  ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  ::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  ::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The bytes are the same display codes in both formats. With the sRGB format OpenGL decodes them
  // to linear light when sampling, which is why a change of `srgb` alone needs a new upload.
  const std::vector<uint8_t> bytes = rgba_bytes(plane, channels);
  ::glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, plane.box().w(),
                 plane.box().h(), 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
}

// Zeroing the name makes a second call harmless. `dirty` is left as it was, so a texture to be
// used again afterwards must also be marked dirty.
void ViewerImages::Texture::release() {
  if (name) ::glDeleteTextures(1, &name);
  name = 0;
}

// Makes no OpenGL call: the plane is only stored and marked, and the next draw_output() uploads
// it. set_input() works the same way.
void ViewerImages::set_output(ImagePlane plane, float proxy) {
  output_proxy_ = proxy;
  output_.plane = std::move(plane);
  output_.dirty = true;
}

void ViewerImages::set_input(const Iop* source, ImagePlane plane, const Box& uv_area) {
  // Finds the source's entry or makes a new one; an existing entry keeps its OpenGL name for the
  // new image. The pointer serves only as a key and is not followed.
  Texture& texture = inputs_[source];
  texture.plane = std::move(plane);
  texture.dirty = true;
  texture.uv_area = uv_area;
}

void ViewerImages::clear() {
  set_output(ImagePlane());
  // The texture names stay for the next images of the same sources.
  for (auto& [source, texture] : inputs_) {
    texture.plane = ImagePlane();
    texture.dirty = true;
  }
}

// The channel choice is baked into the uploaded bytes, so a change makes every texture stale.
// Returning early for the same choice saves converting and uploading them all again.
void ViewerImages::set_channels(ShownChannels channels) {
  if (channels == channels_) return;
  channels_ = channels;
  output_.dirty = true;
  for (auto& [source, texture] : inputs_) texture.dirty = true;
}

void ViewerImages::draw_output() {
  output_.upload(false, channels_, false);
  const Box& b = output_.plane.box();
  // Tested after the upload, since the first upload is what creates the name.
  if (b.empty() || !output_.name) return;
  // The box is in the plane's own pixels and is divided back to image pixels: at a proxy of 0.5, a
  // box from 0 to 960 is drawn from 0 to 1920.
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
  // The meshes are filtered and blended in linear light, as the render mixes
  // its images, where the framebuffer allows; their codes stay as shown.
  const bool linear_light = srgb_framebuffer();
  // Enabled only around the meshes and disabled again below, because draw_output() writes display
  // codes that must not be encoded a second time.
  if (linear_light) ::glEnable(GL_FRAMEBUFFER_SRGB);
  for (GeoOp* op : geometry) {
    GeometryList& list = op->geometry();
    for (int o = 0; o < list.objects(); ++o) {
      GeoInfo& object = list.object(o);
      if (object.display_mode != Display_Textured || !object.visible) continue;
      // An object without a material gives a null source, which the test below skips.
      const Iop* source = object.material ? object.material->input(0) : nullptr;
      const auto found = inputs_.find(source);
      if (!source || found == inputs_.end()) continue;
      Texture& texture = found->second;
      // Objects that share a source share its texture, so only the first of them in a draw can
      // cause an upload. If the framebuffer's encoding differs from the last draw, the texture is
      // uploaded again in the matching format.
      texture.upload(true, channels_, linear_light);
      if (texture.plane.box().empty() || !texture.name || texture.uv_area.empty()) continue;
      draw_object(object, texture);
    }
  }
  if (linear_light) ::glDisable(GL_FRAMEBUFFER_SRGB);
}

void ViewerImages::draw_object(GeoInfo& object, Texture& texture) {
  const Attribute* uv = object.attribute(Group_Points, "uv");
  if (!uv || uv->floats_per_element() < 2) return;
  const Attribute* alpha = object.attribute(Group_Points, "alpha");
  // An alpha attribute of the wrong width is ignored, so the object is drawn opaque and not left
  // out.
  if (alpha && alpha->floats_per_element() != 1) alpha = nullptr;
  // Texture coordinates of the plane from the geometry's, which span uv_area.
  const Box& b = texture.plane.box();
  const Box& area = texture.uv_area;
  // Scale and offset take the geometry's coordinates to the plane's. For a plane 200 wide from 0
  // and an area 100 wide from 50, su is 0.5 and ou 0.25, so u from 0 to 1 samples 0.25 to 0.75.
  // The divisors are not zero, as draw_preview() skips empty boxes.
  const float su = static_cast<float>(area.w()) / static_cast<float>(b.w());
  const float sv = static_cast<float>(area.h()) / static_cast<float>(b.h());
  const float ou = static_cast<float>(area.x() - b.x()) / static_cast<float>(b.w());
  const float ov = static_cast<float>(area.y() - b.y()) / static_cast<float>(b.h());
  const int points = static_cast<int>(object.points.size());
  ::glEnable(GL_TEXTURE_2D);
  ::glBindTexture(GL_TEXTURE_2D, texture.name);
  if (alpha) {
    // The texture's colour times an opacity per point, over what is drawn.
    ::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    ::glEnable(GL_BLEND);
    ::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    ::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  }
  ::glMatrixMode(GL_MODELVIEW);
  ::glPushMatrix();
  ::glMultMatrixf(object.matrix.array());
  ::glBegin(GL_TRIANGLES);
  for (const auto& primitive : object.primitives) {
    const auto* mesh = dynamic_cast<const Mesh*>(primitive.get());
    if (!mesh) continue;
    for (int f = 0; f < mesh->face_count(); ++f) {
      const std::array<int, 4> q = mesh->face(f);
      // A face with any corner outside the points, the uv or the alpha values is dropped whole,
      // since the reads below do no checking of their own.
      if (std::any_of(q.begin(), q.end(), [&](int i) {
            return i < 0 || i >= points || i >= uv->size() || (alpha && i >= alpha->size());
          }))
        continue;
      // Splits the face along the diagonal from q[0] to q[2], giving two triangles with the same
      // winding.
      for (int corner : {q[0], q[1], q[2], q[0], q[2], q[3]}) {
        const float* t = uv->element(corner);
        if (alpha) ::glColor4f(1.0f, 1.0f, 1.0f, *alpha->element(corner));
        ::glTexCoord2f(ou + su * t[0], ov + sv * t[1]);
        ::glVertex2f(object.points[static_cast<size_t>(corner)].x,
                     object.points[static_cast<size_t>(corner)].y);
      }
    }
  }
  ::glEnd();
  ::glPopMatrix();
  if (alpha) ::glDisable(GL_BLEND);
  ::glDisable(GL_TEXTURE_2D);
}

}  // namespace Zy::Host
