// SPDX-License-Identifier: Apache-2.0
// The host's viewer: shows one node of a graph at a frame, draws its output
// image, the preview geometry of its renderer and its knobs' handles with
// OpenGL, and turns pointer and key input into the knobs' handle callbacks.
//
// Coordinates. Viewer pixels have their origin at the bottom-left corner of
// the viewer pane; image pixels are the viewed node's (proxy) output pixels,
// origin at the bottom-left corner of the image. A viewer pixel v shows the
// image position (v - pan) / zoom. The knobs get `modelmatrix` mapping image
// pixels to viewer pixels and `zoom_` = zoom.
//
// Passes and events. Each drawing pass and each event runs the viewed
// node's visible knobs (Knob::handles_visible) through draw_viewer_handles
// with the pass's or event's code; the handles registered in that call are
// the ones the pass draws or the event picks from. draw() runs the shadow
// pass DRAW_SHADOW (everything in black, one viewer pixel right of and below
// the rest), then DRAW_OPAQUE and DRAW_LINES.
//
// Handles. POSITION and SELECTABLE handles get a marker in the colour that
// was current when they were registered: a filled 5 x 5 square for
// POSITION, a 7 x 7 outline for SELECTABLE, filled when selected. A press
// picks within HandleRegistry::kPickTolerance (6) viewer pixels at every
// zoom: the nearest point handle, else the nearest shape, else the ANYWHERE
// handle of a knob that holds selected handles (the one the user works
// on), else the last ANYWHERE handle. The handle that took a press gets that press's drags and
// release, unless its callback registered a HANDOVER handle, which then takes them (and becomes the
// selection). A callback's x_, y_ are the pointer mapped through the inverse of the matrix loaded
// when its handle was registered at the press.
//
// Selection (SELECTABLE handles, left button): a click on one selects it
// alone, Shift+click toggles it, a press on empty space clears the
// selection (Shift keeps it) and dragging from there selects every
// SELECTABLE handle inside the dragged box, which draw() outlines while it
// is dragged.
//
// Undo. Everything the callbacks change from a press to its release, in
// one key or in one text is one step of the node's undo stack
// (UndoStack::Action). A callback that throws ends the press (or the key or
// text) and its step before the exception goes on to the caller, so the
// next action starts afresh.
//
// Images. A failure to build the node's image or preview in draw() (a Read
// whose file is missing, say) does not stop the knobs' passes: the curves
// stay drawn and editable, and image_error() says what failed.
//
// Keys go to the POSITION handle under the pointer if there is one, else to
// every selected handle, else to the handle under the pointer. A POSITION
// handle at the very place of a SELECTABLE one (the zero-length tangent of
// a point without tangents) is not what a key points at: the SELECTABLE one
// is. Arrow keys are the nudge keys: nudgeTransform moves by one unit of the
// handle's own coordinates (one image pixel for curve points), ten with
// Shift. The Delete key chooses the item of the context menu whose shortcut
// it is (Menu::Item::shortcut) for the handle under the pointer, without
// showing the menu: a right press and release there, as one undo step, with
// the menu answered by that item.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "Zy/Host/ApiNames.h"
#include "Zy/Host/GlPainter.h"
#include "Zy/Host/HandleRegistry.h"
#include "Zy/Host/Node.h"
#include "Zy/Host/RowEngine.h"
#include "Zy/Host/UndoStack.h"
#include "Zy/Image/Box.h"
#include "Zy/Image/ImagePlane.h"
#include "Zy/Image/Menu.h"
#include "Zy/Image/ViewerContext.h"

namespace Zy::Host {

// Asks the user to choose from `menu` shown at a viewer position; answers
// the chosen item's id, or 0 to dismiss the menu.
using MenuChooser = std::function<int(const Menu& menu, float viewer_x, float viewer_y)>;

// What the viewer's images show.
enum class ShownChannels { Rgb, Red, Green, Blue, Alpha, Luminance };

class ViewerImages;

class Viewer : public ViewerContext {
 public:
  Viewer();
  ~Viewer() override;
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // The node shown (null: nothing). Forgets the selection and the images.
  void set_node(Node* node);
  Node* node() const { return node_; }
  // The frame shown: the user-interface frame of the node and of every node
  // upstream of it, whose knobs are stored for it.
  void set_frame(double frame);
  double frame() const { return frame_; }

  // The size of the viewer pane in viewer pixels.
  void set_size(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  // The colour draw() clears to, packed 0xRRGGBB00.
  void set_background(unsigned packed) { background_ = packed; }

  // View control: viewer = image * zoom + pan. The zoom stays within
  // kMinZoom to kMaxZoom.
  static constexpr float kMinZoom = 1.0f / 64.0f;
  static constexpr float kMaxZoom = 64.0f;
  void set_view(float zoom, Vector2 pan);
  float view_zoom() const { return zoom_; }
  Vector2 pan() const { return pan_; }
  // Shows the node's whole format centred in the pane.
  void fit();
  // Shows every point handle the knobs register, centred in the pane with a
  // margin (for a node whose format is not known: its image is missing);
  // false, changing nothing, when they register none.
  bool fit_handles();
  // Multiplies the zoom by `factor` (within the limits), keeping the image
  // point under the viewer position still.
  void zoom_about(float factor, float viewer_x, float viewer_y);
  void pan_by(float dx, float dy);
  Vector2 to_image(Vector2 viewer) const;
  Vector2 to_viewer(Vector2 image) const;

  // Images. The output image of the node: `plane.box()` is in image pixels
  // times `proxy` (a render at proxy scale 0.5 holds half the pixels a side
  // and still covers the image).
  void set_image(ImagePlane plane, float proxy = 1.0f);
  // The output image as set, and its pixels per image pixel.
  const ImagePlane& image() const;
  float image_proxy() const;
  // The image that textures the preview objects whose material's input 0 is
  // `source`; texture coordinates (0, 0) to (1, 1) cover `uv_area` (pixels
  // of `plane`). An object whose source has no image is not drawn.
  void set_input_image(const Iop* source, ImagePlane plane, const Box& uv_area);
  void clear_images();
  // Which channels the images show: their colour, or one channel (or the
  // luminance of the colour) as grey.
  void set_channels(ShownChannels channels);
  ShownChannels channels() const;
  // Whether draw() draws the preview geometry over the output image (it
  // does unless told otherwise): a window shows it while the output image
  // is out of date.
  void set_preview_shown(bool shown) { preview_shown_ = shown, redraw_ = true; }
  // Renders the node's output over its format, and each input of its
  // preview geometry over that input's full-size format, for the shown
  // frame through the row engine, and sets them. Throws what the render
  // throws.
  void render_images(const RenderOptions& options = {});
  // What failed when the last draw() built the node's image or preview, or
  // empty.
  const std::string& image_error() const { return image_error_; }

  // Draws into the current OpenGL context's framebuffer (at least OpenGL 1.1
  // compatibility, e.g. 2.1 or the offscreen context) over the viewport
  // (0, 0, width, height): clears, draws the output image, the textured
  // preview geometry and the knobs' passes. Clears the redraw flag. The
  // viewer keeps its textures, shader and buffers in the context of its
  // first draw: draw it in that context (or one sharing its objects) only.
  void draw();
  // Draws the knobs' passes the plain way from now on (GlPainter::set_plain):
  // the reference that the fast way must match pixel for pixel.
  void set_plain_drawing(bool plain) { painter_.set_plain(plain), redraw_ = true; }

  // Input, in viewer pixels; `state` holds the modifier bits SHIFT, CTRL and
  // ALT; `button` is 1 left, 2 middle, 3 right. Each answers whether a
  // handle took the event or the selection changed.
  bool press(float x, float y, int button, int state);
  bool drag(float x, float y, int state);
  bool release(float x, float y, int state);
  bool key(int code, int state);
  bool text(float x, float y, const std::string& text);
  // The pointer moved with no button held: only remembered, for keys.
  void hover(float x, float y);

  void set_menu_chooser(MenuChooser chooser) { chooser_ = std::move(chooser); }

  // Selection of SELECTABLE handles.
  bool is_selected(const HandleKey& key) const { return selection_.count(key) != 0; }
  const std::set<HandleKey>& selection() const { return selection_; }
  void select(const HandleKey& key) { selection_.insert(key), redraw_ = true; }
  void deselect(const HandleKey& key) { selection_.erase(key), redraw_ = true; }
  void clear_selection() { selection_.clear(), redraw_ = true; }
  // Runs the knobs' DRAW_LINES pass without drawing and answers the handles
  // they registered, e.g. to find one to select.
  const HandleRegistry& registered_handles();

  // The box selection being dragged, in viewer pixels (its two corners).
  std::optional<std::pair<Vector2, Vector2>> selection_box() const;

  // Whether something changed since the last draw(): a handle took an
  // event, the selection, view, frame or images changed.
  bool needs_redraw() const { return redraw_; }

  // ViewerContext.
  void menu(Menu* menu) override;
  bool nudgeTransform(double& x, double& y, double factor, double* dx, double* dy) override;

 protected:
  void add_handle(Knob* knob, int kind, HandleCallback callback, int index, const Vector3& position,
                  Cursor cursor) override;
  void begin_shape(Knob* knob, int kind, HandleCallback callback, int index,
                   const Vector3& position, Cursor cursor) override;
  void end_shape() override;
  bool handle_selected(const Knob* knob, HandleCallback callback, int index) const override;

 private:
  // Runs the visible knobs with `code`: an event pass, or drawing pass
  // `drawing_pass` of the painter, shifted by `shift` viewer pixels.
  void run_pass(int code, int drawing_pass = -1, Vector2 shift = Vector2());
  // Calls the handle's callback with `code` at the current pointer.
  bool call(const Handle& handle, int code);
  // The handles a key goes to.
  std::vector<Handle> key_targets() const;
  // A right press and release at the pointer whose context menu is
  // answered with its item of shortcut `key`.
  bool choose_shortcut(int key, int state);
  Matrix4 base_matrix() const;
  // One user action on the node's undo stack: a key, a text; a press to
  // its release is press_action_.
  std::optional<UndoStack::Action> action();
  // Forgets the current press and ends its undo step.
  void end_press();
  // Runs `f`; when it throws, ends the press before the exception goes on.
  template <typename F>
  auto ending_press_on_error(F f);
  // The press after its state is set: picks and calls the handle, or
  // starts a box selection.
  bool press_handles();
  // A drag of the box selection.
  bool drag_box();
  // The knobs that hold selected handles among those registered.
  std::set<const Knob*> knobs_with_selection() const;
  // The images and preview of draw(); a failure is kept in image_error_.
  void draw_images();
  void draw_selection_box() const;
  Iop* viewed_iop() const;

  Node* node_ = nullptr;
  double frame_ = 1.0;
  int width_ = 1, height_ = 1;
  Vector2 pan_;  // the zoom is ViewerContext::zoom_
  unsigned background_ = 0x33333300u;

  GlPainter painter_;
  HandleRegistry registry_;
  std::set<HandleKey> selection_;
  // The selection while draw() runs its passes, hashed: every point drawn
  // asks about it.
  std::unordered_set<HandleKey, HandleKeyHash> drawn_selection_;
  std::optional<Handle> pressed_;   // the handle that took the current press
  std::optional<Handle> handover_;  // a HANDOVER registered during it
  bool in_press_ = false;
  std::optional<UndoStack::Action> press_action_;  // the press's undo step
  int button_ = 0;
  Vector2 pointer_;
  std::optional<Vector2> box_start_;  // a box selection being dragged
  std::vector<HandleKey> box_base_;   // the selection the box adds to
  MenuChooser chooser_;
  int shortcut_ = 0;  // while set, menus answer their item of this shortcut
  bool redraw_ = true;
  bool preview_shown_ = true;
  std::string image_error_;
  std::unique_ptr<ViewerImages> images_;
};

}  // namespace Zy::Host
