/*
 * Builds the CRC table at compile time and hands out one shared constant copy.
 */
#include "vlplink/codec/crc16.h"

namespace vlp {

namespace {

constexpr std::array<uint32_t, 256> BuildTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x8005) : (crc << 1);
        // Bits shifted past bit 15 pile up during the loop: entry 1 ends as 0x18005 and is stored
        // as 0x8005.
        table[i] = crc & 0xFFFF;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = BuildTable();
static_assert(kTable[1] == 0x8005 && kTable[2] == 0x800F && kTable[3] == 0x000A);

} // namespace

const std::array<uint32_t, 256>& Crc16Table() { return kTable; }

} // namespace vlp
