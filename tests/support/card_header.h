// Card header blocks as validators and the program leave them, written by the card maker's own header
// writers, for tests that state the header of a card, a card image or a raw record file.
#pragma once

#include "card_bytes.h"
#include "support/block_builder.h"

#include <cstdint>
#include <string>

namespace cw::test {

// A log-layout header block (audit log 0x01, packet log 0x81, hostless refill 0x40, the statistics record
// area 0x04): magic, class, the record counters at 16..31 and the creation time at 32.
inline BlockBuilder logHeader(std::uint8_t cardClass, std::uint32_t capacity, std::uint32_t wrapped,
                              std::uint32_t first, std::uint32_t next, const std::string& magic = "99999 KRV CARD",
                              std::int32_t creationTime = 0)
{
    cardmaker::Bytes block(1024, 0);
    cardmaker::PutLogHeader(block, 0, magic, cardClass, {capacity, wrapped, first, next}, creationTime, {});
    return BlockBuilder(std::move(block));
}

// The header block of a written card (class 0x80) of the given type and payload length.
inline BlockBuilder writtenHeader(std::uint8_t type, std::uint32_t payloadSize = 0)
{
    cardmaker::Bytes block(1024, 0);
    cardmaker::PutWrittenHeader(block, 0, type, payloadSize);
    return BlockBuilder(std::move(block));
}

// Where the name of sensor j (0..35) stands in a log-layout header.
constexpr std::size_t sensorNameOffset(int j) { return 40 + 20 * static_cast<std::size_t>(j); }

} // namespace cw::test
