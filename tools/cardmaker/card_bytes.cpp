/*
 * Writes and reads the fixed-offset fields of an in-memory card image and saves the image to disk.
 * The writers go through at(), so a field past the end throws std::out_of_range instead of growing
 * the image; the readers use raw pointers and leave the bounds to the caller. Both header writers
 * build on the number and text helpers and leave the bytes between their fields as they find them.
 */
#include "card_bytes.h"

#include <fstream>

namespace cardmaker {

void PutLe(Bytes& b, std::size_t at, uint32_t value, int width)
{
    // Bits above width bytes are dropped: 8190 (0x1FFE) becomes FE 1F 00 00 in 4 bytes but just FE
    // in 1.
    for (int k = 0; k < width; ++k)
        b.at(at + k) = static_cast<uint8_t>(value >> (8 * k));
}

void PutBe(Bytes& b, std::size_t at, uint32_t value, int width)
{
    for (int k = 0; k < width; ++k)
        b.at(at + k) = static_cast<uint8_t>(value >> (8 * (width - 1 - k)));
}

uint32_t GetLe(const uint8_t* bytes, int width)
{
    uint32_t v = 0;
    for (int k = width - 1; k >= 0; --k)
        v = (v << 8) | bytes[k];
    return v;
}

void PutText(Bytes& b, std::size_t at, std::string_view text, std::size_t width)
{
    // Text longer than width is cut, and no terminator is added.
    for (std::size_t i = 0; i < width; ++i)
        b.at(at + i) = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
}

void PutLogHeader(Bytes& card, std::size_t at, std::string_view magic, uint8_t cardClass, const Counters& counters,
                  int32_t creationTime, const std::vector<std::string>& sensorNames)
{
    PutText(card, at, magic, 14);
    card.at(at + 14) = 0;
    card.at(at + 15) = cardClass;
    PutLe(card, at + 16, counters.capacity, 4);
    PutLe(card, at + 20, counters.wrapped, 4);
    PutLe(card, at + 24, counters.firstIndex, 4);
    PutLe(card, at + 28, counters.nextIndex, 4);
    PutLe(card, at + 32, static_cast<uint32_t>(creationTime), 4);
    for (std::size_t j = 0; j < sensorNames.size() && j < 36; ++j)
        PutText(card, at + 40 + 20 * j, sensorNames[j], 20);
}

void PutWrittenHeader(Bytes& card, std::size_t at, uint8_t cardType, uint32_t payloadSize)
{
    PutText(card, at, "17235 KRV CARD", 14);
    card.at(at + 14) = 0;
    card.at(at + 15) = 0x80;
    card.at(at + 16) = cardType;
    PutLe(card, at + 17, payloadSize, 4);
}

uint32_t Random::next()
{
    // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Zero would repeat forever, but these steps never turn a nonzero state into zero.
    return state_;
}

Counters ReadCounters(const Bytes& card, std::size_t headerOffset)
{
    const uint8_t* h = card.data() + headerOffset;
    return {GetLe(h + 16, 4), GetLe(h + 20, 4), GetLe(h + 24, 4), GetLe(h + 28, 4)};
}

uint32_t RecordTimeIndex(const uint8_t* block)
{
    return GetLe(block, 4);
}

bool WriteCardFile(const std::filesystem::path& path, const Bytes& card, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(card.data()), static_cast<std::streamsize>(card.size()));
    // Closing flushes the buffer, so the one check below covers open, write and flush failures.
    out.close();
    if (out.fail()) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

} // namespace cardmaker
