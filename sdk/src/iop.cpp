// SPDX-License-Identifier: Apache-2.0
// Image operator base: output info, requests and row access.
#include "Zy/Image/Iop.h"

#include <algorithm>

#include "Zy/Image/Row.h"
#include "sample_cache.h"

namespace Zy::Image {

namespace {
// Passes image info and requests along the chain of operators. By default, validation copies the
// info of input 0, and a request is recorded here and then handed on to input 0. get() takes rows
// from fill_row, limited to the box and channels in the info, so validation has to come before it.
const Format& empty_format() {
  static const Format none;
  return none;
}
}  // namespace

Iop::Iop(Node* node) : Op(node), sample_cache_(std::make_unique<SampleCache>()) {}

Iop::~Iop() = default;

const Format& Iop::format() const {
  return info_.format ? *info_.format : empty_format();
}

const Format& Iop::full_size_format() const {
  return info_.full_size_format ? *info_.full_size_format : format();
}

// Also null when an input is connected but is not an image operator.
Iop* Iop::input(int n) const {
  return dynamic_cast<Iop*>(Op::input(n));
}

void Iop::_validate(bool) {
  copy_info(0);
}

void Iop::copy_info(int n) {
  Iop* in = input(n);
  if (!in) {
    info_ = IopInfo{};
    return;
  }
  // Validated before its info is read, since validation is what fills that info in.
  in->validate(true);
  info_ = in->info();
}

void Iop::request(int x, int y, int r, int t, const ChannelSet& channels, int count) {
  // Requests add up until forget_request: the box grows to cover them all and the counts are
  // summed.
  requested_box_.merge(x, y, r, t);
  requested_channels_ += channels;
  request_count_ += count;
  sample_cache_ = std::make_unique<SampleCache>();  // the area grew: cached pixels are stale
  _request_region(x, y, r, t, channels, count);
}

void Iop::request(const ChannelSet& channels, int count) {
  const Box& b = info_.box;
  request(b.x(), b.y(), b.r(), b.t(), channels, count);
}

void Iop::forget_request() {
  requested_box_ = Box();
  requested_channels_ = ChannelSet();
  request_count_ = 0;
  sample_cache_ = std::make_unique<SampleCache>();
}

void Iop::_request_region(int x, int y, int r, int t, const ChannelSet& channels, int count) {
  if (Iop* in = input(0)) in->request(x, y, r, t, channels, count);
}

void Iop::get(int y, int x, int r, const ChannelSet& channels, Row& row) {
  const Box& box = info_.box;
  const ChannelSet present = channels & info_.channels;
  const ChannelSet absent = ChannelSet::from_bits(channels.bits() & ~present.bits());
  row.erase(absent, x, r);
  if (y < box.y() || y >= box.t() || present.empty()) {
    row.erase(present, x, r);
    return;
  }
  // Splits the span at the box edges: for columns -5 to 120 and a box from 0 to 100, fill_row gets
  // 0 to 100 and the two ends are zeroed.
  const int from = std::clamp(x, box.x(), box.r());
  const int to = std::clamp(r, box.x(), box.r());
  row.erase(present, x, from);
  row.erase(present, to, r);
  if (from < to) fill_row(y, from, to, present, row);
}

}  // namespace Zy::Image
