// The card image: a 128-byte image header followed by the card area, the bytes the KP7 stores on
// the card from its first byte. Every card the program writes is built in this one form, and the
// card header block at the start of every card area tells validators and the program what the
// card is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace cw {

using Bytes = std::vector<uint8_t>;

inline constexpr std::size_t kImageHeaderSize = 128;
inline constexpr std::size_t kTransferBlockSize = 128;
inline constexpr std::size_t kHeaderBlockSize = 1024;   // what identification reads
inline constexpr std::size_t kWrittenHeaderSize = 4096; // header block of written (class 0x80) cards
inline constexpr std::size_t kLogCardAreaSize = 8192;
inline constexpr std::size_t kStatsPayloadSize = 16384;
inline constexpr int32_t kFormattedCapacity = 8190;

// Image files in the data folder.
inline constexpr const char* kCardFileName = "CardFile.crd";
inline constexpr const char* kCardAuditFileName = "CardAuditFile.crd";

// Magic texts, bytes 0..13 of a card header block.
inline constexpr std::string_view kMagicTk480 = "17235 KRV CARD";
inline constexpr std::string_view kMagicTk480St = "37235 KRV CARD";
inline constexpr std::string_view kMagicLog = "99999 KRV CARD";

// Byte 15 of the card header block.
enum class CardClass : uint8_t {
    AuditLog = 0x01,
    StatsRecordArea = 0x04,
    HostlessRefill = 0x40,
    Written = 0x80,
    PacketLog = 0x81,
};

// Byte 16 of a written card's header block.
enum class CardType : uint8_t {
    Update = 19,
    OptionUpdate = 20,
    Statistics = 21,
    Initialisation = 22,
};

// Offsets inside a card header block.
namespace header {
inline constexpr std::size_t kClass = 15;
inline constexpr std::size_t kCapacity = 16; // log classes and the statistics record area
inline constexpr std::size_t kCreationTime = 32;
inline constexpr std::size_t kType = 16; // written cards
inline constexpr std::size_t kPayloadLength = 17;
inline constexpr std::size_t kCardNumber = 32;
inline constexpr std::size_t kCardNumberSize = 16;
} // namespace header

// Offsets inside the image header.
namespace image {
inline constexpr std::size_t kBlockCount = 0;
inline constexpr std::size_t kProgramType = 5;
inline constexpr std::size_t kTargetSlot = 17;
inline constexpr uint8_t kProgramTypeValue = 0x11;
} // namespace image

// Creation time of a card formatted on the given calendar date: whole days since 1970-01-01
// times 86400, so the value depends on the date alone and never on the time zone.
int32_t CreationTime(int year, unsigned month, unsigned day);
// The creation time for today's date on the local calendar.
int32_t TodayCreationTime();

// The 128-byte image header for a card area of blockCount blocks; byte 17 selects the slot the KP7
// writes (0 for the other slot, 2 for slot A).
Bytes MakeImageHeader(uint16_t blockCount, bool otherSlotCard);

// A header block of the log layout: magic, class, capacity 8190, creation time, all else zero.
Bytes MakeLogHeaderBlock(std::string_view magic, CardClass cardClass, int32_t creationTime, std::size_t size);

// A written card's header block: magic, class 0x80, type and payload length, all else zero.
Bytes MakeWrittenHeaderBlock(std::string_view magic, CardType type, int32_t payloadLength);

} // namespace cw
