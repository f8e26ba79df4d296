// CRC-16 of VLP frames: polynomial 0x8005, initial value 0xFFFF, most significant bit first,
// no reflection, no final XOR (CRC-16/CMS). Covers the address, length and data bytes of a frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vlp {

// Entry i is the CRC of byte i shifted in from a zero register; kept as 32-bit words because the
// update step takes its high and low halves apart.
const std::array<uint32_t, 256>& Crc16Table();

class Crc16 {
public:
    void Reset() { value_ = 0xFFFF; }
    void Add(uint8_t byte)
    {
        const uint32_t entry = Crc16Table()[byte ^ High()];
        value_ = static_cast<uint16_t>((((entry >> 8) & 0xFF) ^ Low()) << 8 | (entry & 0xFF));
    }
    void Add(const uint8_t* bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Add(bytes[i]);
    }
    uint8_t Low() const { return static_cast<uint8_t>(value_ & 0xFF); }
    uint8_t High() const { return static_cast<uint8_t>(value_ >> 8); }
    uint16_t Value() const { return value_; }

    static uint16_t Of(const uint8_t* bytes, size_t count)
    {
        Crc16 crc;
        crc.Add(bytes, count);
        return crc.Value();
    }

private:
    uint16_t value_ = 0xFFFF;
};

} // namespace vlp
