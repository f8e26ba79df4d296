/*
 * Builds the header blocks that begin a card image and its card area, and the date value that log
 * headers carry. The block builders start from a zeroed buffer and fill in fixed offsets, so
 * fields they leave alone stay zero. The class byte at offset 15 separates two layouts that use
 * the bytes from 16 on differently.
 */
#include "cards/card_image.h"

#include "base/bytes.h"

#include <chrono>
#include <ctime>

namespace cw {

int32_t CreationTime(int year, unsigned month, unsigned day)
{
    using namespace std::chrono;
    // 1970-01-02 gives 86400; the last date whose value fits int32_t is 2038-01-19.
    const sys_days date{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    return static_cast<int32_t>(date.time_since_epoch().count() * 86400);
}

int32_t TodayCreationTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0.
    return CreationTime(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                        static_cast<unsigned>(local.tm_mday));
}

Bytes MakeImageHeader(uint16_t blockCount, bool otherSlotCard)
{
    Bytes h(kImageHeaderSize, 0);
    // Low byte first: 300 blocks are stored as 44, 1.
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
    writeText(block, 0, magic, magic.size(), 0);
    block[header::kClass] = static_cast<uint8_t>(cardClass);
    // Takes bytes 16 to 19; a written card has its type at 16 and its length from 17.
    writeLittleEndian(block, header::kCapacity, static_cast<std::uint32_t>(kFormattedCapacity), 4);
    writeLittleEndian(block, header::kCreationTime, static_cast<std::uint32_t>(creationTime), 4);
    return block;
}

Bytes MakeWrittenHeaderBlock(std::string_view magic, CardType type, int32_t payloadLength)
{
    Bytes block(kWrittenHeaderSize, 0);
    writeText(block, 0, magic, magic.size(), 0);
    block[header::kClass] = static_cast<uint8_t>(CardClass::Written);
    block[header::kType] = static_cast<uint8_t>(type);
    writeLittleEndian(block, header::kPayloadLength, static_cast<std::uint32_t>(payloadLength), 4);
    return block;
}

} // namespace cw
