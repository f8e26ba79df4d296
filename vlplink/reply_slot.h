// Hand-over of an accepted reply from the packet receiver (receive thread) to the transaction
// (caller's thread): the sequence bit both sides move, and the flag that announces a reply.
#pragma once

#include <atomic>
#include <cstdint>

namespace vlp {

// 0x00 or 0x80; set by SYNC, toggled by each accepted reply and by FlipSeq.
std::atomic<uint8_t>& SequenceBit();
// Set (release) by the receiver after the reply data are in place; read (acquire) by the waiter.
std::atomic<bool>& ReplyFlag();

} // namespace vlp
