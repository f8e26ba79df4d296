/*
 * Builds the byte blocks that make up a card image: the image header and the header blocks for log
 * cards and written cards. Each block starts zeroed, so whatever is not set stays 0, and numbers
 * go in with the low byte first.
 */
#include "station/card_image.h"

#include "station/shift.h"

#include <chrono>
#include <ctime>

namespace cw {

int32_t CreationTime(int year, unsigned month, unsigned day)
{
    using namespace std::chrono;
    // Days since 1970-01-01 times the seconds in a day: 2000-01-01 is day 10957, giving 946684800.
    const sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    return static_cast<int32_t>(date.time_since_epoch().count() * 86400);
}

int32_t TodayCreationTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The local calendar date is counted as midnight UTC, so every call on one local day gives the
    // same value. tm counts years from 1900 and months from 0.
    return CreationTime(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                        static_cast<unsigned>(local.tm_mday));
}

void PutLittleEndian(Bytes& bytes, std::size_t at, int32_t value, std::size_t size)
{
    // With size 4, 8190 (0x1FFE) is stored as FE 1F 00 00; at() throws if the field runs past the
    // end.
    for (std::size_t k = 0; k < size; ++k)
        bytes.at(at + k) = static_cast<uint8_t>(RShift(value, static_cast<uint32_t>(8 * k)) & 0xFF);
}

void PutText(Bytes& bytes, std::size_t at, std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes.at(at + i) = static_cast<uint8_t>(text[i]);
}

Bytes MakeImageHeader(uint16_t blockCount, bool otherSlotCard)
{
    Bytes h(kImageHeaderSize, 0);
    // A count of 300 becomes 44 and 1, since 1 * 256 + 44 = 300.
    h[0] = static_cast<uint8_t>(blockCount % 256);
    h[1] = static_cast<uint8_t>(blockCount / 256);
    h[2] = 'K';
    h[3] = 'R';
    h[4] = 'V';
    h[image::kProgramType] = image::kProgramTypeValue;
    h[6] = 'B';
    h[7] = 1;
    h[8] = 0x80;
    h[image::kTargetSlot] = otherSlotCard ? 0 : 2;
    return h;
}

Bytes MakeLogHeaderBlock(std::string_view magic, CardClass cardClass, int32_t creationTime, std::size_t size)
{
    Bytes block(size, 0);
    PutText(block, 0, magic);
    block[header::kClass] = static_cast<uint8_t>(cardClass);
    PutLittleEndian(block, header::kCapacity, kFormattedCapacity);
    PutLittleEndian(block, header::kCreationTime, creationTime);
    return block;
}

Bytes MakeWrittenHeaderBlock(std::string_view magic, CardType type, int32_t payloadLength)
{
    Bytes block(kWrittenHeaderSize, 0);
    PutText(block, 0, magic);
    block[header::kClass] = static_cast<uint8_t>(CardClass::Written);
    block[header::kType] = static_cast<uint8_t>(type);
    PutLittleEndian(block, header::kPayloadLength, payloadLength);
    return block;
}

} // namespace cw
