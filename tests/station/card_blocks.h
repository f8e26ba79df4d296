// Card header blocks as validators and the program leave them, built field by field for the tests.
#pragma once

#include "station/card_identity.h"

#include <cstring>
#include <string>

namespace cw::test {

inline void putLong(CardBlock& block, int offset, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        block[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}

// A log-class header (0x01, 0x81, 0x40, 0x04) with its counters.
inline CardBlock logHeader(uint8_t cardClass, uint32_t capacity, uint32_t wrapped, uint32_t first, uint32_t next,
                           const std::string& magic = "99999 KRV CARD")
{
    CardBlock block{};
    std::memcpy(block.data(), magic.data(), magic.size());
    block[15] = cardClass;
    putLong(block, 16, capacity);
    putLong(block, 20, wrapped);
    putLong(block, 24, first);
    putLong(block, 28, next);
    return block;
}

// A written card (class 0x80) of the given type.
inline CardBlock writtenHeader(uint8_t type)
{
    CardBlock block{};
    std::memcpy(block.data(), "17235 KRV CARD", 14);
    block[15] = 0x80;
    block[16] = type;
    return block;
}

inline void putSensorName(CardBlock& block, int j, const std::string& name)
{
    std::memcpy(block.data() + 40 + 20 * j, name.data(), name.size());
}

} // namespace cw::test
