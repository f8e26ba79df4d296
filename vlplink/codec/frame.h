// VLP frame layout and byte stuffing: 0x7F, address|sequence, length, data, CRC low, CRC high;
// every 0x7F after the start byte goes out twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlp {

constexpr uint8_t kFrameStart = 0x7F;
constexpr uint8_t kSequenceBit = 0x80;
constexpr int kMaxCommandData = 249;  // limit of a transmitted frame
constexpr int kMaxReplyData = 250;    // limit of a received frame (255-byte receive buffer)
constexpr size_t kFrameOverhead = 5;  // start, address, length, CRC low, CRC high
// Worst case of a stuffed frame: every byte after the start doubled.
constexpr size_t kMaxStuffedFrame = 1 + 2 * (kMaxCommandData + kFrameOverhead - 1);

// Builds the stuffed frame into out (room for kMaxStuffedFrame bytes) and returns its length.
// length must be 0..kMaxCommandData.
size_t BuildFrame(uint8_t addressByte, const uint8_t* data, int length, uint8_t* out);

// Convenience form for callers that do not keep a fixed buffer; length may be up to kMaxReplyData.
std::vector<uint8_t> BuildFrame(uint8_t addressByte, const uint8_t* data, int length);

// Doubles every 0x7F after offset 0 of an unstuffed frame.
std::vector<uint8_t> StuffFrame(const uint8_t* frame, size_t count);

} // namespace vlp
