// One recording of any bytes, decoded whole and again in pieces whose size the first byte picks; the
// two texts must agree, and the text must hold nothing but the decoders' own characters.
#pragma once

#include "reports/packet_log_decode.h"
#include "reports/packet_log_text.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

inline int fuzzPacketLog(const std::uint8_t* data, std::size_t size, cw::PacketLogMode mode)
{
    if (size == 0)
        return 0;
    const std::size_t budget = data[0] % 16 + 1;
    const std::span<const std::uint8_t> recorded(data + 1, size - 1);
    const std::string whole = cw::decodePacketLog(recorded, mode);

    cw::PacketLogDecoder decoder(recorded, mode);
    std::string pieces;
    while (decoder.decodeSome(pieces, budget)) {
        if (decoder.position() > recorded.size())
            std::abort();
    }
    if (pieces != whole)
        std::abort();
    for (const char c : whole) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == ' ' || c == '-' || c == '>' ||
                             c == '\r' || c == '\n' || (c >= 'a' && c <= 'z') || c == 'H' || c == 'S';
        if (!allowed)
            std::abort();
    }
    std::string rows;
    cw::PacketLogRows(8).add(whole, rows);
    if (cw::packetLogLines(whole, cw::PacketLogLines::Host).size() +
            cw::packetLogLines(whole, cw::PacketLogLines::Slave).size() > whole.size())
        std::abort();
    return 0;
}
