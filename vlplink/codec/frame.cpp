/*
 * Turns an address byte and data into wire bytes in two passes: PlainFrame lays out the fields and
 * appends the CRC, then StuffFrame doubles each later 0x7F. The CRC is therefore taken over
 * unstuffed bytes, and a 0x7F inside the CRC itself is doubled too. Both BuildFrame forms share
 * this path, and neither checks length.
 */
#include "vlplink/codec/frame.h"

#include "vlplink/codec/crc16.h"

#include <cstring>

namespace vlp {

namespace {

// Unstuffed frame: start, address, length, data, CRC low, CRC high.
std::vector<uint8_t> PlainFrame(uint8_t addressByte, const uint8_t* data, int length)
{
    std::vector<uint8_t> frame;
    frame.reserve(static_cast<size_t>(length) + kFrameOverhead);
    frame.push_back(kFrameStart);
    frame.push_back(addressByte);
    frame.push_back(static_cast<uint8_t>(length));
    frame.insert(frame.end(), data, data + length);
    const uint16_t crc = Crc16::Of(frame.data() + 1, frame.size() - 1);
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

} // namespace

std::vector<uint8_t> StuffFrame(const uint8_t* frame, size_t count)
{
    std::vector<uint8_t> out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        out.push_back(frame[i]);
        // Offset 0 stays single, since an undoubled 0x7F is what marks a start; data 01 7F goes
        // out as 01 7F 7F.
        if (i > 0 && frame[i] == kFrameStart)
            out.push_back(kFrameStart);
    }
    return out;
}

std::vector<uint8_t> BuildFrame(uint8_t addressByte, const uint8_t* data, int length)
{
    const std::vector<uint8_t> plain = PlainFrame(addressByte, data, length);
    return StuffFrame(plain.data(), plain.size());
}

size_t BuildFrame(uint8_t addressByte, const uint8_t* data, int length, uint8_t* out)
{
    const std::vector<uint8_t> stuffed = BuildFrame(addressByte, data, length);
    std::memcpy(out, stuffed.data(), stuffed.size());
    return stuffed.size();
}

} // namespace vlp
