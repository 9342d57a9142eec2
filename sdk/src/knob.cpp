// SPDX-License-Identifier: Apache-2.0
// Knob base: names, flags, the user-interface context, undo steps and change
// announcements.
#include "Zy/Image/Knob.h"

#include <exception>
#include <ostream>

#include "Zy/Image/Hash.h"
#include "Zy/Image/Iop.h"
#include "Zy/Image/Knob_Closure.h"
#include "Zy/Image/Node.h"
#include "Zy/Image/ViewerContext.h"

namespace Zy::Image {

namespace {
// Only its address is used: knob_changed(Knob::showPanel) says the panel opened.
Knob show_panel_sentinel(nullptr, "showPanel");
}  // namespace

Knob* const Knob::showPanel = &show_panel_sentinel;

bool ValueStuffI::value_stuff(int, ValueStuffArgs&) {
  return false;
}

// A null closure makes a knob without a node: its undo and change calls then do nothing, and op()
// returns null. Null names become empty strings.
Knob::Knob(Knob_Closure* f, const char* name, const char* label)
    : node_(f ? f->node() : nullptr), name_(name ? name : ""), label_(label ? label : "") {}

Knob::~Knob() = default;

Op* Knob::op() const {
  return node_ ? node_->op() : nullptr;
}

// Without a node, all knobs share one default context: frame 1 and no proxy.
const OutputContext& Knob::uiContext() const {
  static const OutputContext standalone;
  return node_ ? node_->ui_context() : standalone;
}

// Null when the operator is not an image operator, has no image at input 0, or that input fails to
// validate. The input is validated first because its format comes from the info that validation
// fills in.
const Format* Knob::input_format() const {
  auto* iop = dynamic_cast<Iop*>(op());
  Iop* in = iop ? iop->input(0) : nullptr;
  if (!in) return nullptr;
  try {
    in->validate(false);
  } catch (const std::exception&) {
    return nullptr;  // the failure is the node's to report
  }
  return &in->full_size_format();
}

// Passes the label and no key; the overload below passes the key and no label.
void Knob::new_undo(const char* label) {
  if (node_) node_->open_undo_step(label, *this, nullptr);
}

void Knob::new_undo(const void* undo_key) {
  if (node_) node_->open_undo_step(nullptr, *this, undo_key);
}

const int Knob::nudgeController = 0;

void Knob::make_handle(HandleContext kind, ViewerContext* ctx, HandleCallback callback, int index,
                       const Vector3& position, ViewerContext::Cursor cursor) {
  if (ctx) ctx->add_handle(this, kind, callback, index, position, cursor);
}

// Opens a shape that end_handle closes. end_handle names no knob or index, so the context has to
// keep track of the open shape.
void Knob::begin_handle(HandleContext kind, ViewerContext* ctx, HandleCallback callback, int index,
                        const Vector3& position, ViewerContext::Cursor cursor) {
  if (ctx) ctx->begin_shape(this, kind, callback, index, position, cursor);
}

void Knob::end_handle(ViewerContext* ctx) {
  if (ctx) ctx->end_shape();
}

// Looks the handle up by knob, callback and index, the same three that make_handle passes on.
// False without a context.
bool Knob::is_selected(ViewerContext* ctx, HandleCallback callback, int index) const {
  return ctx && ctx->handle_selected(this, callback, index);
}

void Knob::extra_undo() {
  if (node_) node_->add_to_undo_step(*this);
}

void Knob::changed() {
  if (node_) node_->knob_changed(this);
}

// True only in the 2D image view (mode 0) and while the knob is not disabled. Unlike the handle
// calls above, this needs a non-null context.
bool Knob::handles_visible(ViewerContext* ctx) const {
  return ctx->viewer_mode() == 0 && !(flags_ & DISABLED);
}

// These defaults suit a knob with no value of its own: nothing is stored, hashed or written, and
// there are no key frames. A knob whose value affects the result has to add it in append_hash.
void Knob::store_curves(StoreType, void*, Hash&, const OutputContext&) {}
void Knob::append_hash(Hash&, const OutputContext*) {}
int Knob::collect_key_frames(std::set<int>&) {
  return 0;
}
bool Knob::read_script(const char*) {
  return false;
}
void Knob::write_script(std::ostream&, const char*, bool) const {}

// Acts on the knob made last and does nothing before the first one. Flags are set before others
// are cleared, so a bit given in both masks ends up clear.
void Knob_Closure::decorate_last(const char* tooltip, int set_flags, int clear_flags,
                                 const double* range) {
  if (!last_knob) return;
  if (tooltip) last_knob->set_tooltip(tooltip);
  last_knob->set_flag(set_flags);
  last_knob->clear_flag(clear_flags);
  if (range) last_knob->set_range(range[0], range[1]);
}

// The zero masks and null range leave the other settings alone; the three functions below work the
// same way.
void Tooltip(Knob_Closure& f, const char* text) {
  f.decorate_last(text, 0, 0, nullptr);
}
void SetFlags(Knob_Closure& f, int flags) {
  f.decorate_last(nullptr, flags, 0, nullptr);
}
void ClearFlags(Knob_Closure& f, int flags) {
  f.decorate_last(nullptr, 0, flags, nullptr);
}
void SetRange(Knob_Closure& f, double min, double max) {
  const double range[2] = {min, max};
  f.decorate_last(nullptr, 0, 0, range);
}

}  // namespace Zy::Image
