// SPDX-License-Identifier: Apache-2.0
// Faults of the render road told in one line naming the node.
#include "render_faults.h"

#include <cctype>
#include <sstream>

#include "Zy/Host/MemoryRoom.h"
#include "Zy/Image/Error.h"
#include "Zy/Image/Node.h"

namespace Zy::Host::faults {

namespace {

// Words rendering faults as single sentences that open with the operator concerned. The two checks
// throw by themselves, one for a frame without pixels and one for a plane larger than the memory
// room, while out_of_memory and too_long just return text for naming_allocation_faults to throw.
// describe() gives the operator's name in lower case for use inside a sentence, and the messages
// capitalise it where it comes first.
std::string capitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

std::string at_frame(double frame) {
  std::ostringstream out;
  // Default stream formatting drops needless decimals: 12.0 reads "frame 12" and 12.5 reads "frame
  // 12.5".
  out << "frame " << frame;
  return out.str();
}

std::string input_name(const Op& op, int n) {
  char buffer[64] = {};
  const char* label = op.input_label(n, buffer);
  // Falls back to the input's number when the label is null or empty. The result is a copy, so it
  // outlives the local buffer.
  return label && *label ? label : std::to_string(n);
}

}  // namespace

std::string describe(const Op& op) {
  if (op.node()) return "node " + op.node()->name();
  return std::string("an operator of class ") + op.class_name();
}

void check_frame_has_pixels(const Iop& output, const Box& frame) {
  if (frame.w() > 0 && frame.h() > 0) return;
  std::string message = capitalised(describe(output)) + " has no image to render: its frame is " +
                        std::to_string(frame.w()) + " x " + std::to_string(frame.h()) + " pixels";
  // Follows input 0 alone and stops at the first operator that has inputs but nothing on that one.
  // If the chain has no such gap, the message gives no cause.
  for (const Op* op = &output; op; op = op->input(0)) {
    if (op->inputs() > 0 && !op->input(0)) {
      message += ", because " + describe(*op) + " has nothing connected to its input " +
                 input_name(*op, 0);
      break;
    }
  }
  throw Error(message + ".");
}

void check_plane_fits(const Op& op, double frame, const Box& area, const ChannelSet& channels) {
  // Computed in double because the product can pass the int range: 30000 x 30000 pixels with 4
  // channels of 4 bytes is 14.4 billion bytes, shown as 13.4 GB. Negative sizes count as zero.
  const double bytes = static_cast<double>(std::max(area.w(), 0)) *
                       static_cast<double>(std::max(area.h(), 0)) *
                       static_cast<double>(channels.size()) * sizeof(float);
  const MemoryRoom room = memory_room();
  if (bytes <= room.bytes) return;
  throw Error(capitalised(describe(op)) + " cannot render its " + std::to_string(area.w()) + " x " +
              std::to_string(area.h()) + " image of " + std::to_string(channels.size()) +
              " channels at " + at_frame(frame) + ": it needs " + gigabytes(bytes) +
              " of memory, and " + room.describe() + ".");
}

std::string out_of_memory(const Op& op, double frame) {
  return capitalised(describe(op)) + " ran out of memory at " + at_frame(frame) +
         ": the nodes it reads asked for more than this machine has.";
}

std::string too_long(const Op& op, double frame, const std::length_error& error) {
  const std::string what = error.what();
  // Our own messages are sentences; a library's are words like "vector::reserve".
  const bool sentence = !what.empty() && std::isupper(static_cast<unsigned char>(what[0])) &&
                        what.find("::") == std::string::npos;
  return capitalised(describe(op)) + " cannot render " + at_frame(frame) + ": " +
         (sentence ? what : "a size larger than memory can hold was asked for.");
}

}  // namespace Zy::Host::faults
