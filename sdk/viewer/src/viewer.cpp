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
  if (!op || !seen.insert(op).second) return;
  if (auto* node = dynamic_cast<Node*>(op->node())) visit(*node);
  for (int i = 0; i < op->inputs(); ++i) for_each_upstream(op->input(i), seen, visit);
}

ChannelSet rgb() {
  ChannelSet c;
  c.insert(Chan_Red);
  c.insert(Chan_Green);
  c.insert(Chan_Blue);
  return c;
}

}  // namespace

Viewer::Viewer() : images_(std::make_unique<ViewerImages>()) {}

Viewer::~Viewer() = default;

void Viewer::begin_action() {
  if (node_) node_->undo_stack().begin_action();
}

void Viewer::end_action() {
  if (node_) node_->undo_stack().end_action();
}

void Viewer::set_node(Node* node) {
  if (in_press_) end_action();
  in_press_ = false;
  node_ = node;
  selection_.clear();
  pressed_.reset();
  handover_.reset();
  box_start_.reset();
  images_->clear();
  if (node_) set_frame(frame_);
  redraw_ = true;
}

void Viewer::set_frame(double frame) {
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
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  redraw_ = true;
}

void Viewer::set_view(float zoom, Vector2 pan) {
  if (std::isfinite(zoom) && zoom > 0.0f) zoom_ = zoom;
  if (std::isfinite(pan.x) && std::isfinite(pan.y)) pan_ = pan;
  redraw_ = true;
}

void Viewer::fit() {
  Iop* iop = viewed_iop();
  if (!iop) return;
  iop->validate(true);
  const Format& f = iop->format();
  if (f.width() <= 0 || f.height() <= 0) {
    set_view(1.0f, Vector2(0.0f, 0.0f));
    return;
  }
  const float zoom = std::min(static_cast<float>(width_) / static_cast<float>(f.width()),
                              static_cast<float>(height_) / static_cast<float>(f.height()));
  set_view(zoom,
           Vector2(0.5f * (static_cast<float>(width_) - zoom * static_cast<float>(f.width())),
                   0.5f * (static_cast<float>(height_) - zoom * static_cast<float>(f.height()))));
}

void Viewer::zoom_about(float factor, float viewer_x, float viewer_y) {
  if (!(std::isfinite(factor) && factor > 0.0f)) return;
  const Vector2 still = to_image(Vector2(viewer_x, viewer_y));
  set_view(zoom_ * factor, pan_);
  pan_ = Vector2(viewer_x - still.x * zoom_, viewer_y - still.y * zoom_);
}

void Viewer::pan_by(float dx, float dy) {
  set_view(zoom_, Vector2(pan_.x + dx, pan_.y + dy));
}

Vector2 Viewer::to_image(Vector2 viewer) const {
  return Vector2((viewer.x - pan_.x) / zoom_, (viewer.y - pan_.y) / zoom_);
}

Vector2 Viewer::to_viewer(Vector2 image) const {
  return Vector2(image.x * zoom_ + pan_.x, image.y * zoom_ + pan_.y);
}

Matrix4 Viewer::base_matrix() const {
  Matrix4 m;
  m.translation(pan_.x, pan_.y);
  m.scale(zoom_, zoom_);
  return m;
}

Iop* Viewer::viewed_iop() const {
  return node_ ? dynamic_cast<Iop*>(node_->op()) : nullptr;
}

void Viewer::set_image(ImagePlane plane, float proxy) {
  images_->set_output(std::move(plane), proxy);
  redraw_ = true;
}

void Viewer::set_input_image(ImagePlane plane, const Box& uv_area) {
  images_->set_input(std::move(plane), uv_area);
  redraw_ = true;
}

void Viewer::clear_images() {
  images_->clear();
  redraw_ = true;
}

void Viewer::render_images(const RenderOptions& options) {
  Iop* iop = viewed_iop();
  if (!iop) return;
  const OutputContext context = node_->ui_context();
  set_image(render(*iop, context, rgb(), options));
  clear_geometry();
  iop->build_handles(this);
  for (GeoOp* geometry : this->geometry()) {
    const GeometryList& list = geometry->geometry();
    for (int o = 0; o < list.objects(); ++o) {
      Iop* material = list.object(o).material;
      Iop* input = material ? material->input(0) : nullptr;
      if (!input) continue;
      input->validate(true);
      const Box area = input->full_size_format();
      set_input_image(render(*input, context, area, rgb(), options), area);
      return;
    }
  }
}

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
  redraw_ = redraw_ || took;
  return took;
}

void Viewer::add_handle(Knob* knob, int kind, HandleCallback callback, int index,
                        const Vector3& position, Cursor) {
  const Vector2 at = painter_.to_viewer(Vector2(position.x, position.y));
  if (kind == Knob::HANDOVER) {
    if (!in_press_) return;  // only a press can be handed over
    Handle h;
    h.knob = knob, h.kind = kind, h.callback = callback, h.index = index;
    h.matrix = painter_.matrix();
    h.position = at;
    handover_ = h;
    return;
  }
  // A drawing pass only draws: events register handles in passes of their own.
  if (painter_.drawing()) {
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
  Handle& h = registry_.add(knob, kind, callback, index, painter_.matrix());
  // An ANYWHERE handle has no end and no shape: what follows is not its.
  painter_.record_into(kind == Knob::ANYWHERE ? nullptr : &h);
}

void Viewer::end_shape() {
  painter_.record_into(nullptr);
}

bool Viewer::handle_selected(const Knob* knob, HandleCallback callback, int index) const {
  const HandleKey key{knob, callback, index};
  return painter_.drawing() ? drawn_selection_.count(key) != 0 : is_selected(key);
}

const HandleRegistry& Viewer::registered_handles() {
  run_pass(DRAW_LINES);
  return registry_;
}

bool Viewer::press(float x, float y, int button, int state) {
  pointer_ = Vector2(x, y);
  state_ = state;
  key_ = button_ = button;
  if (in_press_) end_action();  // a press whose release never came
  pressed_.reset();
  handover_.reset();
  box_start_.reset();
  in_press_ = true;
  begin_action();
  redraw_ = true;
  run_pass(PUSH);
  const Handle* hit = registry_.pick(pointer_, true);
  bool selection_changed = false;
  if (!hit) {
    if (button != 1) return false;
    if (!(state & SHIFT)) {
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
    if (state & SHIFT) {
      if (!selection_.erase(key)) selection_.insert(key);
    } else {
      selection_ = {key};
    }
    selection_changed = true;
  }
  const bool took = call(taken, PUSH);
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
  key_ = button_;
  run_pass(DRAG);
  if (pressed_) return call(*pressed_, DRAG);
  if (!box_start_) return false;
  const float x0 = std::min(box_start_->x, x), x1 = std::max(box_start_->x, x);
  const float y0 = std::min(box_start_->y, y), y1 = std::max(box_start_->y, y);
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
    took = drag(x, y, state);
  } else {
    pointer_ = Vector2(x, y);
    state_ = state;
    key_ = button_;
    run_pass(RELEASE);
    if (pressed_) took = call(*pressed_, RELEASE);
  }
  pressed_.reset();
  handover_.reset();
  box_start_.reset();
  if (in_press_) end_action();
  in_press_ = false;
  redraw_ = true;
  return took;
}

std::vector<Handle> Viewer::key_targets() const {
  const Handle* under = registry_.pick(pointer_, false);
  if (under && under->kind == Knob::POSITION) {
    const auto on_it = [under](const Handle& h) {
      return h.kind == Knob::SELECTABLE && h.position.x == under->position.x &&
             h.position.y == under->position.y;
    };
    const auto& handles = registry_.handles();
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

bool Viewer::key(int code, int state) {
  if (code == DeleteKey) return choose_shortcut(code, state);
  state_ = state;
  key_ = code;
  run_pass(KEY);
  const std::vector<Handle> targets = key_targets();
  bool took = false;
  begin_action();
  for (const Handle& h : targets) took = call(h, KEY) || took;
  end_action();
  return took;
}

bool Viewer::choose_shortcut(int key, int state) {
  struct Armed {
    Armed(int& shortcut, int key) : shortcut(shortcut) { shortcut = key; }
    ~Armed() { shortcut = 0; }
    int& shortcut;
  } armed(shortcut_, key);
  struct Action {
    explicit Action(Viewer& v) : viewer(v) { viewer.begin_action(); }
    ~Action() { viewer.end_action(); }
    Viewer& viewer;
  } action(*this);
  const Vector2 at = pointer_;
  const bool took = press(at.x, at.y, 3, state);
  return release(at.x, at.y, state) || took;
}

bool Viewer::text(float x, float y, const std::string& text) {
  pointer_ = Vector2(x, y);
  run_pass(TEXT);
  const Handle* hit = registry_.pick(pointer_, false);
  if (!hit) return false;
  const Handle target = *hit;
  text_ = text.c_str();
  begin_action();
  const bool took = call(target, TEXT);
  end_action();
  text_ = nullptr;
  return took;
}

void Viewer::hover(float x, float y) {
  pointer_ = Vector2(x, y);
}

void Viewer::menu(Menu* menu) {
  int chosen = 0;
  if (menu && shortcut_) {
    for (const Menu::Item& item : menu->items())
      if (item.shortcut == shortcut_) chosen = item.id;
  } else if (menu && chooser_) {
    chosen = chooser_(*menu, pointer_.x, pointer_.y);
  }
  const bool known = menu && chosen != 0 &&
                     std::any_of(menu->items().begin(), menu->items().end(),
                                 [chosen](const Menu::Item& item) { return item.id == chosen; });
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
    SavedState() {
      ::glPushAttrib(GL_ALL_ATTRIB_BITS);
      ::glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
      ::glMatrixMode(GL_PROJECTION);
      ::glPushMatrix();
      ::glMatrixMode(GL_MODELVIEW);
      ::glPushMatrix();
    }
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

  images_->draw_output();
  clear_geometry();
  if (Iop* iop = viewed_iop()) {
    iop->build_handles(this);
    if (preview_shown_) images_->draw_preview(geometry());
  }
  painter_.prepare();
  drawn_selection_.clear();
  drawn_selection_.insert(selection_.begin(), selection_.end());
  // The shadow lies one viewer pixel right of and below the rest.
  run_pass(DRAW_SHADOW, 0, Vector2(1.0f, -1.0f));
  run_pass(DRAW_OPAQUE, 1, Vector2(0.0f, 0.0f));
  run_pass(DRAW_LINES, 2, Vector2(0.0f, 0.0f));
  painter_.draw();
  redraw_ = false;
}

}  // namespace Zy::Host
