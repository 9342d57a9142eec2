// SPDX-License-Identifier: Apache-2.0
// The host's viewer: view control, passes, handle registration, picking,
// selection and event dispatch. Drawing with OpenGL is in draw().
#include "Zy/Host/Viewer.h"

// OpenGL is called as ::glName: the plug-in API's drawing layer of the same
// names (Zy/Image/GL.h) is visible in this namespace.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "Zy/Image/GeometryList.h"
#include "Zy/Image/Iop.h"
#include "viewer_images.h"

namespace Zy::Host {

namespace {

// Calls `visit` for the host node of `op` and of every operator upstream of
// it, once each.
template <typename Visit>
void for_each_upstream(Op* op, std::set<Op*>& seen, Visit visit) {
  // A null input ends the branch. An operator reached a second time, as where two paths share an
  // input, fails the insert and is not walked again; `seen` is one set for the whole recursion.
  if (!op || !seen.insert(op).second) return;
  // An operator whose node is not a host Node is not visited, but its inputs still are.
  if (auto* node = dynamic_cast<Node*>(op->node())) visit(*node);
  for (int i = 0; i < op->inputs(); ++i) for_each_upstream(op->input(i), seen, visit);
}

}  // namespace

Viewer::Viewer() : images_(std::make_unique<ViewerImages>()) {}

Viewer::~Viewer() = default;

// Empty without a node. Callers hold the result in a local, so the action lasts until the
// callbacks of that scope have run, also when one throws.
std::optional<UndoStack::Action> Viewer::action() {
  std::optional<UndoStack::Action> action;
  if (node_) action.emplace(node_->undo_stack());
  return action;
}

// Drops everything that belongs to one press. pressed_ and handover_ carry knob pointers of the
// current node, so they must not outlive it; press_action_ goes last, once the rest of the press
// is cleared.
void Viewer::end_press() {
  pressed_.reset();
  handover_.reset();
  box_start_.reset();
  in_press_ = false;
  press_action_.reset();
}

// Runs `f` and passes on its result. If a knob's callback throws, the press ends before the
// exception goes on, so a later drag cannot reach a handle whose press broke off.
template <typename F>
auto Viewer::ending_press_on_error(F f) {
  try {
    return f();
  } catch (...) {
    end_press();
    redraw_ = true;
    throw;
  }
}

// The press ends and the selection empties before anything runs on the new node, since both hold
// knob pointers of the old one. set_frame() then brings the new node and its upstream to the frame
// already shown.
void Viewer::set_node(Node* node) {
  end_press();
  node_ = node;
  selection_.clear();
  image_error_.clear();
  images_->clear();
  if (node_) set_frame(frame_);
  redraw_ = true;
}

void Viewer::set_frame(double frame) {
  // The frame is kept even without a node, because set_node() hands it to the next one.
  frame_ = frame;
  redraw_ = true;
  if (!node_) return;
  std::set<Op*> seen;
  for_each_upstream(node_->op(), seen, [frame](Node& n) {
    n.set_ui_frame(frame);
    n.store_knobs(n.ui_context());
  });
}

void Viewer::set_size(int width, int height) {
  // A side of 0 would give glOrtho in draw() an empty range, which OpenGL rejects.
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  redraw_ = true;
}

// Zoom and pan are checked apart: a zoom that is NaN, infinite or not positive leaves the old zoom
// but still lets a good pan through, and the other way round. to_image() divides by zoom_, so zero
// must not get in.
void Viewer::set_view(float zoom, Vector2 pan) {
  if (std::isfinite(zoom) && zoom > 0.0f) zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (std::isfinite(pan.x) && std::isfinite(pan.y)) pan_ = pan;
  redraw_ = true;
}

void Viewer::fit() {
  Iop* iop = viewed_iop();
  if (!iop) return;
  iop->validate(true);
  const Format& f = iop->format();
  // An empty format would divide by zero below, so the view falls back to one image pixel per
  // viewer pixel.
  if (f.width() <= 0 || f.height() <= 0) {
    set_view(1.0f, Vector2(0.0f, 0.0f));
    return;
  }
  // The smaller ratio lets the whole format fit, and the pan shares out the space left. A 1920 x
  // 1080 format in an 800 x 600 viewer gives 0.4167 and 0.5556; zoom 0.4167 makes it 800 x 450, so
  // the pan is (0, 75).
  const float zoom = std::min(static_cast<float>(width_) / static_cast<float>(f.width()),
                              static_cast<float>(height_) / static_cast<float>(f.height()));
  set_view(zoom,
           Vector2(0.5f * (static_cast<float>(width_) - zoom * static_cast<float>(f.width())),
                   0.5f * (static_cast<float>(height_) - zoom * static_cast<float>(f.height()))));
}

// Handle positions are stored in viewer pixels, so each is taken back to image coordinates under
// the view it was registered with, before that view changes. Without a point handle the view stays
// as it is and the result is false.
bool Viewer::fit_handles() {
  bool any = false;
  Vector2 low, high;
  for (const Handle& h : registered_handles().handles()) {
    if (!h.is_point()) continue;
    const Vector2 p = to_image(h.position);
    low = any ? Vector2(std::min(low.x, p.x), std::min(low.y, p.y)) : p;
    high = any ? Vector2(std::max(high.x, p.x), std::max(high.y, p.y)) : p;
    any = true;
  }
  if (!any) return false;
  // A single handle, or several in a line, has no extent in some direction; at least one image
  // pixel keeps the division finite.
  const float w = std::max(high.x - low.x, 1.0f), h = std::max(high.y - low.y, 1.0f);
  const float zoom =
      0.8f * std::min(static_cast<float>(width_) / w, static_cast<float>(height_) / h);
  set_view(zoom, pan_);  // within the limits
  // The pan is worked out from zoom_ as clamped by the call before, not from the zoom asked for,
  // so the middle of the handles lands in the middle of the viewer even at a zoom limit.
  set_view(zoom_, Vector2(0.5f * static_cast<float>(width_) - zoom_ * 0.5f * (low.x + high.x),
                          0.5f * static_cast<float>(height_) - zoom_ * 0.5f * (low.y + high.y)));
  return true;
}

// Keeps the image point under the given viewer position where it is. From zoom 1 and pan (0, 0),
// factor 2 at (100, 50) gives pan (-100, -50), and image point (100, 50) is again at 2 * 100 - 100
// = 100 and 2 * 50 - 50 = 50.
void Viewer::zoom_about(float factor, float viewer_x, float viewer_y) {
  if (!(std::isfinite(factor) && factor > 0.0f)) return;
  const Vector2 still = to_image(Vector2(viewer_x, viewer_y));
  set_view(zoom_ * factor, pan_);  // within the limits
  pan_ = Vector2(viewer_x - still.x * zoom_, viewer_y - still.y * zoom_);
}

void Viewer::pan_by(float dx, float dy) {
  set_view(zoom_, Vector2(pan_.x + dx, pan_.y + dy));
}

// The inverse of to_viewer(): with zoom 2 and pan (10, 20), viewer point (30, 40) is image point
// (10, 10).
Vector2 Viewer::to_image(Vector2 viewer) const {
  return Vector2((viewer.x - pan_.x) / zoom_, (viewer.y - pan_.y) / zoom_);
}

Vector2 Viewer::to_viewer(Vector2 image) const {
  return Vector2(image.x * zoom_ + pan_.x, image.y * zoom_ + pan_.y);
}

// The mapping of to_viewer() in matrix form, for the passes and OpenGL; the two have to change
// together, or handles would be picked away from where they are drawn.
Matrix4 Viewer::base_matrix() const {
  Matrix4 m;
  m.translation(pan_.x, pan_.y);
  m.scale(zoom_, zoom_);
  return m;
}

// Null without a node and also when the node's operator makes no image, so callers test the
// result.
Iop* Viewer::viewed_iop() const {
  return node_ ? dynamic_cast<Iop*>(node_->op()) : nullptr;
}

void Viewer::set_image(ImagePlane plane, float proxy) {
  images_->set_output(std::move(plane), proxy);
  redraw_ = true;
}

const ImagePlane& Viewer::image() const {
  return images_->output();
}

float Viewer::image_proxy() const {
  return images_->output_proxy();
}

void Viewer::set_input_image(const Iop* source, ImagePlane plane, const Box& uv_area) {
  images_->set_input(source, std::move(plane), uv_area);
  redraw_ = true;
}

void Viewer::set_channels(ShownChannels channels) {
  images_->set_channels(channels);
  redraw_ = true;
}

ShownChannels Viewer::channels() const {
  return images_->channels();
}

void Viewer::clear_images() {
  images_->clear();
  redraw_ = true;
}

void Viewer::render_images(const RenderOptions& options) {
  Iop* iop = viewed_iop();
  if (!iop) return;
  const OutputContext context = node_->ui_context();
  set_image(render(*iop, context, Mask_RGBA, options));
  // build_handles() collects the geometry anew, so what an earlier call or draw left must go
  // first.
  clear_geometry();
  iop->build_handles(this);
  std::set<const Iop*> rendered;
  for (GeoOp* geometry : this->geometry()) {
    const GeometryList& list = geometry->geometry();
    for (int o = 0; o < list.objects(); ++o) {
      Iop* material = list.object(o).material;
      Iop* input = material ? material->input(0) : nullptr;
      // Objects may share a material input; `rendered` makes each input render once per call.
      if (!input || !rendered.insert(input).second) continue;
      input->validate(true);
      const Box area = input->full_size_format();
      set_input_image(input, render(*input, context, area, Mask_RGBA, options), area);
    }
  }
}

// Sets the event, matrix and pointer first, because knobs may read them while they register or
// draw. A `drawing_pass` of 0 or more makes the painter draw; a negative one makes knobs register
// handles for an event. The registry is emptied either way, so pointers from an earlier pick() are
// dead after this, and without a node it stays empty.
void Viewer::run_pass(int code, int drawing_pass, Vector2 shift) {
  event_ = code;
  modelmatrix = base_matrix();
  const Vector2 p = to_image(pointer_);
  x_ = p.x, y_ = p.y;
  registry_.clear();
  if (drawing_pass >= 0)
    painter_.begin_drawing(drawing_pass, modelmatrix, width_, height_, shift);
  else
    painter_.begin_event(modelmatrix);
  if (!node_) return;
  Painter::Scope scope(&painter_);
  for (Knob* knob : node_->knobs())
    if (knob->handles_visible(this)) {
      knob->draw_viewer_handles(this);
      painter_.record_into(nullptr);  // a shape left open ends with its knob
    }
}

// The callback gets the pointer in the coordinates its knob placed the handle in: pointer_ goes
// back through the matrix kept at registration. With a matrix of zoom 2 and pan 10, viewer x 30
// arrives as 10.
bool Viewer::call(const Handle& handle, int code) {
  if (!handle.callback) return false;
  event_ = code;
  modelmatrix = base_matrix();
  const Vector2 p = handle.matrix.inverse().transform(pointer_);
  x_ = p.x, y_ = p.y;
  // A handle registered by the callback (a HANDOVER) lies in its handle's
  // coordinates.
  painter_.begin_event(handle.matrix);
  Painter::Scope scope(&painter_);
  const bool took = handle.callback(this, handle.knob, handle.index);
  // A callback that takes nothing leaves an earlier request to redraw standing.
  redraw_ = redraw_ || took;
  return took;
}

void Viewer::add_handle(Knob* knob, int kind, HandleCallback callback, int index,
                        const Vector3& position, Cursor) {
  // Stored in viewer pixels, so picking and the selection box compare it with pointer_ directly.
  const Vector2 at = painter_.to_viewer(Vector2(position.x, position.y));
  if (kind == Knob::HANDOVER) {
    if (!in_press_) return;  // only a press can be handed over
    // Kept out of the registry: press_handles() looks at it once the pressed callback returns. If
    // the callback hands over more than once, the last one counts.
    Handle h;
    h.knob = knob, h.kind = kind, h.callback = callback, h.index = index;
    h.matrix = painter_.matrix();
    h.position = at;
    handover_ = h;
    return;
  }
  // A drawing pass only draws: events register handles in passes of their own.
  if (painter_.drawing()) {
    // Handles of other kinds get no marker here.
    if (kind == Knob::POSITION)
      painter_.marker(at, GlPainter::Marker::Position);
    else if (kind == Knob::SELECTABLE)
      painter_.marker(at, handle_selected(knob, callback, index) ? GlPainter::Marker::Selected
                                                                 : GlPainter::Marker::Selectable);
    return;
  }
  registry_.add(knob, kind, callback, index, painter_.matrix()).position = at;
}

void Viewer::begin_shape(Knob* knob, int kind, HandleCallback callback, int index, const Vector3&,
                         Cursor) {
  if (painter_.drawing()) return;
  // Until end_shape(), or the end of the knob's turn in run_pass(), what the knob draws is
  // recorded as this handle's shape.
  Handle& h = registry_.add(knob, kind, callback, index, painter_.matrix());
  // An ANYWHERE handle has no end and no shape: what follows is not its.
  painter_.record_into(kind == Knob::ANYWHERE ? nullptr : &h);
}

void Viewer::end_shape() {
  painter_.record_into(nullptr);
}

// While drawing, the answer comes from the copy draw() took of the selection; during events it
// comes from the live selection, which a press may just have changed.
bool Viewer::handle_selected(const Knob* knob, HandleCallback callback, int index) const {
  const HandleKey key{knob, callback, index};
  return painter_.drawing() ? drawn_selection_.count(key) != 0 : is_selected(key);
}

// The result refers to the viewer's own registry, which the next pass empties.
const HandleRegistry& Viewer::registered_handles() {
  run_pass(DRAW_LINES);
  return registry_;
}

// Reads the registry, so a pass must have run. Selected handles that no knob registered in that
// pass do not count.
std::set<const Knob*> Viewer::knobs_with_selection() const {
  std::set<const Knob*> knobs;
  for (const Handle& h : registry_.handles())
    if (h.kind == Knob::SELECTABLE && is_selected(h.key())) knobs.insert(h.knob);
  return knobs;
}

bool Viewer::press(float x, float y, int button, int state) {
  pointer_ = Vector2(x, y);
  state_ = state;
  key_ = button_ = button;
  end_press();  // a press whose release never came
  // Must be set before the callbacks run, since add_handle() ignores a HANDOVER outside a press,
  // and after end_press(), which clears it.
  in_press_ = true;
  // Held until end_press(), so one action spans the press, its drags and its release.
  if (node_) press_action_.emplace(node_->undo_stack());
  redraw_ = true;
  return ending_press_on_error([&] { return press_handles(); });
}

bool Viewer::press_handles() {
  run_pass(PUSH);
  const Handle* hit = registry_.pick(pointer_, true, knobs_with_selection());
  const int button = button_;
  bool selection_changed = false;
  if (!hit) {
    // Button 1 on empty space starts a selection box; other buttons leave the selection alone.
    if (button != 1) return false;
    // With SHIFT the present selection stays and becomes the base that the box adds to.
    if (!(state_ & SHIFT)) {
      selection_changed = !selection_.empty();
      selection_.clear();
    }
    box_start_ = pointer_;
    box_base_.assign(selection_.begin(), selection_.end());
    return selection_changed;
  }
  const Handle taken = *hit;  // the callback may register more handles
  if (button == 1 && taken.kind == Knob::SELECTABLE) {
    const HandleKey key = taken.key();
    // SHIFT toggles: erase() returns 0 for a handle that was not selected, which is then added.
    // Without SHIFT the handle becomes the whole selection. This comes before the callback, so
    // handle_selected() already gives it the new state.
    if (state_ & SHIFT) {
      if (!selection_.erase(key)) selection_.insert(key);
    } else {
      selection_ = {key};
    }
    selection_changed = true;
  }
  const bool took = call(taken, PUSH);
  // The handed-over handle replaces the pressed one, so the coming drags and the release go to it,
  // and it becomes the sole selection.
  if (handover_) {
    pressed_ = handover_;
    selection_ = {handover_->key()};
    selection_changed = true;
  } else {
    pressed_ = taken;
  }
  return took || selection_changed;
}

bool Viewer::drag(float x, float y, int state) {
  pointer_ = Vector2(x, y);
  state_ = state;
  // key() may have overwritten key_ since the press, so the button is put back.
  key_ = button_;
  return ending_press_on_error([&] {
    // The pass empties and refills the registry. pressed_ is a copy and survives this, with the
    // matrix it had when pressed; drag_box() needs the fresh handles.
    run_pass(DRAG);
    return pressed_ ? call(*pressed_, DRAG) : drag_box();
  });
}

bool Viewer::drag_box() {
  if (!box_start_) return false;
  const float x = pointer_.x, y = pointer_.y;
  const float x0 = std::min(box_start_->x, x), x1 = std::max(box_start_->x, x);
  const float y0 = std::min(box_start_->y, y), y1 = std::max(box_start_->y, y);
  // Each move starts again from the selection held at the press, so handles that a shrinking box
  // leaves are deselected while those kept with SHIFT remain. Edges count, and the box may be
  // drawn in any direction: from (50, 50) to (20, 80) it spans x 20 to 50 and y 50 to 80.
  std::set<HandleKey> selection(box_base_.begin(), box_base_.end());
  for (const Handle& h : registry_.handles())
    if (h.kind == Knob::SELECTABLE && h.position.x >= x0 && h.position.x <= x1 &&
        h.position.y >= y0 && h.position.y <= y1)
      selection.insert(h.key());
  const bool changed = selection != selection_;
  selection_ = std::move(selection);
  redraw_ = true;
  return changed;
}

bool Viewer::release(float x, float y, int state) {
  bool took = false;
  if (box_start_) {
    // A last drag step brings the box to where the button was let go.
    took = drag(x, y, state);
  } else {
    pointer_ = Vector2(x, y);
    state_ = state;
    key_ = button_;
    took = ending_press_on_error([&] {
      run_pass(RELEASE);
      return pressed_ && call(*pressed_, RELEASE);
    });
  }
  end_press();
  redraw_ = true;
  return took;
}

// The selected handles get the key, or else the handle under the pointer. The result holds copies,
// because the callbacks that key() runs may register more handles.
std::vector<Handle> Viewer::key_targets() const {
  const Handle* under = registry_.pick(pointer_, false);
  if (under && under->kind == Knob::POSITION) {
    const auto on_it = [under](const Handle& h) {
      return h.kind == Knob::SELECTABLE && h.position.x == under->position.x &&
             h.position.y == under->position.y;
    };
    const auto& handles = registry_.handles();
    // A POSITION handle may share its exact place with a SELECTABLE one, which then stands in for
    // it; the search runs backwards, so the last registered wins. With none there, the POSITION
    // handle is the sole target, whatever is selected elsewhere.
    const auto point = std::find_if(handles.rbegin(), handles.rend(), on_it);
    if (point == handles.rend()) return {*under};
    under = &*point;
  }
  std::vector<Handle> targets;
  for (const Handle& h : registry_.handles())
    if (h.kind == Knob::SELECTABLE && is_selected(h.key())) targets.push_back(h);
  if (targets.empty() && under) targets.push_back(*under);
  return targets;
}

std::optional<std::pair<Vector2, Vector2>> Viewer::selection_box() const {
  if (!box_start_) return std::nullopt;
  return std::make_pair(*box_start_, pointer_);
}

bool Viewer::key(int code, int state) {
  if (code == DeleteKey) return choose_shortcut(code, state);
  state_ = state;
  key_ = code;
  run_pass(KEY);
  const std::vector<Handle> targets = key_targets();
  bool took = false;
  const auto step = action();
  // The call stands before `|| took` so that it runs for every target, even after one has taken
  // the key.
  for (const Handle& h : targets) took = call(h, KEY) || took;
  return took;
}

// Plays a press and release of button 3 at the pointer while the shortcut is armed. A callback
// that opens a menu then gets the matching item from menu() without the chooser being asked. Armed
// clears the shortcut even when a callback throws.
bool Viewer::choose_shortcut(int key, int state) {
  struct Armed {
    Armed(int& shortcut, int key) : shortcut(shortcut) { shortcut = key; }
    ~Armed() { shortcut = 0; }
    int& shortcut;
  } armed(shortcut_, key);
  const auto step = action();
  const Vector2 at = pointer_;
  const bool took = press(at.x, at.y, 3, state);
  // release() stands first so that it runs even when the press was taken.
  return release(at.x, at.y, state) || took;
}

bool Viewer::text(float x, float y, const std::string& text) {
  pointer_ = Vector2(x, y);
  run_pass(TEXT);
  const Handle* hit = registry_.pick(pointer_, false);
  if (!hit) return false;
  const Handle target = *hit;
  // The text is the callback's only while it runs, however the call ends.
  struct HandedText {
    const char*& text;
    HandedText(const char*& t, const char* value) : text(t) { text = value; }
    ~HandedText() { text = nullptr; }
  } handed(text_, text.c_str());
  const auto step = action();
  return call(target, TEXT);
}

// No redraw is asked for; key() and choose_shortcut() use the position later.
void Viewer::hover(float x, float y) {
  pointer_ = Vector2(x, y);
}

void Viewer::menu(Menu* menu) {
  int chosen = 0;
  if (menu && shortcut_) {
    // An armed shortcut with no matching item chooses nothing, and the chooser is not asked in its
    // place. If two items share the shortcut, the last wins.
    for (const Menu::Item& item : menu->items())
      if (item.shortcut == shortcut_) chosen = item.id;
  } else if (menu && chooser_) {
    chosen = chooser_(*menu, pointer_.x, pointer_.y);
  }
  const bool known = menu && chosen != 0 &&
                     std::any_of(menu->items().begin(), menu->items().end(),
                                 [chosen](const Menu::Item& item) { return item.id == chosen; });
  // The choice reaches the callback as the current event. No choice, or an id that is not in this
  // menu, gives NO_EVENT.
  event_ = known ? chosen : NO_EVENT;
}

bool Viewer::nudgeTransform(double& x, double& y, double factor, double* dx, double* dy) {
  if (event_ != KEY) return false;
  double sx = 0.0, sy = 0.0;
  switch (key_) {
    case LeftArrowKey:
      sx = -1.0;
      break;
    case RightArrowKey:
      sx = 1.0;
      break;
    case UpArrowKey:
      sy = 1.0;
      break;
    case DownArrowKey:
      sy = -1.0;
      break;
    default:
      return false;
  }
  // With SHIFT and factor 0.5 the step is 5, so the left arrow lowers x by 5 and leaves y. `dx`
  // and `dy` are added to, so the caller must have set them.
  const double step = (state_ & SHIFT ? 10.0 : 1.0) * factor;
  x += sx * step;
  y += sy * step;
  if (dx) *dx += sx * step;
  if (dy) *dy += sy * step;
  return true;
}

void Viewer::draw() {
  // The caller's OpenGL state comes back however the drawing ends (a
  // preview that cannot be built throws).
  struct SavedState {
    // The attribute stack does not hold the matrices themselves, so both are pushed separately.
    SavedState() {
      ::glPushAttrib(GL_ALL_ATTRIB_BITS);
      ::glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
      ::glMatrixMode(GL_PROJECTION);
      ::glPushMatrix();
      ::glMatrixMode(GL_MODELVIEW);
      ::glPushMatrix();
    }
    // The attributes are popped last because they also restore the caller's matrix mode, which the
    // matrix pops change.
    ~SavedState() {
      ::glMatrixMode(GL_PROJECTION);
      ::glPopMatrix();
      ::glMatrixMode(GL_MODELVIEW);
      ::glPopMatrix();
      ::glPopClientAttrib();
      ::glPopAttrib();
    }
  } saved;
  ::glViewport(0, 0, width_, height_);
  for (GLenum off : {GL_DEPTH_TEST, GL_BLEND, GL_LIGHTING, GL_CULL_FACE, GL_SCISSOR_TEST,
                     GL_TEXTURE_2D, GL_LINE_SMOOTH})
    ::glDisable(off);
  ::glLineWidth(1.0f);
  ::glMatrixMode(GL_PROJECTION);
  ::glLoadIdentity();
  ::glOrtho(0.0, width_, 0.0, height_, -1.0, 1.0);
  ::glMatrixMode(GL_MODELVIEW);
  ::glLoadMatrixf(base_matrix().array());
  ::glClearColor(static_cast<float>((background_ >> 24) & 0xff) / 255.0f,
                 static_cast<float>((background_ >> 16) & 0xff) / 255.0f,
                 static_cast<float>((background_ >> 8) & 0xff) / 255.0f, 1.0f);
  ::glClear(GL_COLOR_BUFFER_BIT);

  draw_images();
  painter_.prepare();
  // Copied before the passes, so all three mark the same handles as selected.
  drawn_selection_.clear();
  drawn_selection_.insert(selection_.begin(), selection_.end());
  // The shadow lies one viewer pixel right of and below the rest.
  run_pass(DRAW_SHADOW, 0, Vector2(1.0f, -1.0f));
  run_pass(DRAW_OPAQUE, 1, Vector2(0.0f, 0.0f));
  run_pass(DRAW_LINES, 2, Vector2(0.0f, 0.0f));
  painter_.draw();
  draw_selection_box();
  // Cleared at the very end: if the drawing throws, a pending redraw is still wanted.
  redraw_ = false;
}

void Viewer::draw_images() {
  image_error_.clear();
  images_->draw_output();
  clear_geometry();
  Iop* iop = viewed_iop();
  if (!iop) return;
  try {
    iop->build_handles(this);
    if (preview_shown_) images_->draw_preview(geometry());
  } catch (const std::exception& e) {
    // The knobs are drawn all the same, so the user can go on editing.
    image_error_ = e.what();
    clear_geometry();
  }
}

void Viewer::draw_selection_box() const {
  if (!box_start_) return;
  const Vector2 a = *box_start_, b = pointer_;
  ::glLoadIdentity();
  // A dark outline one pixel right of and below a light one, as the handles'
  // shadow, so the box shows over light and dark images alike. Lines run
  // through pixel centres.
  for (const auto& [shift, grey] : {std::pair<float, float>{1.0f, 0.0f}, {0.0f, 0.85f}}) {
    // floor() + 0.5 gives a pixel centre. For x from 10.3 to 20.8 the dark outline runs from 11.5
    // to 21.5 and the light one, drawn over it, from 10.5 to 20.5. The shift is subtracted in y
    // because y grows upwards.
    const float x0 = std::floor(std::min(a.x, b.x)) + 0.5f + shift;
    const float x1 = std::floor(std::max(a.x, b.x)) + 0.5f + shift;
    const float y0 = std::floor(std::min(a.y, b.y)) + 0.5f - shift;
    const float y1 = std::floor(std::max(a.y, b.y)) + 0.5f - shift;
    ::glColor3f(grey, grey, grey);
    ::glBegin(GL_LINE_LOOP);
    ::glVertex2f(x0, y0);
    ::glVertex2f(x1, y0);
    ::glVertex2f(x1, y1);
    ::glVertex2f(x0, y1);
    ::glEnd();
  }
}

}  // namespace Zy::Host
