// Card memory images as validators (and the KP7 in logger mode) leave them: the bytes of a card
// from card offset 0. kp7sim serves such a file as the card in a slot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cardmaker {

using Bytes = std::vector<uint8_t>;

inline constexpr int kFormattedCapacity = 8190;
inline constexpr std::size_t kRecordSize = 1024;
inline constexpr std::size_t kStatsRecordArea = 20480;
inline constexpr int32_t kDefaultCreationTime = 20438 * 86400; // 16 December 2025

// Card classes (byte 15 of the header block).
inline constexpr uint8_t kAuditLogClass = 0x01;
inline constexpr uint8_t kPacketLogClass = 0x81;

// An audit-log card after validators wrote `records` events to it. The card starts as formatted with
// both indices at `start`; each event goes to index next + 1, wrapping to 1 after `capacity`, so more
// than capacity - start events leave a wrapped card whose oldest record follows nextIndex.
struct LogCardOptions {
    int records = 100;
    int start = 0;
    int capacity = kFormattedCapacity;
    int validators = 3; // 1..8 validators take turns writing
    uint32_t seed = 1;
    int32_t creationTime = kDefaultCreationTime;
};

// A statistics collection card holding one statistics record per validator visit.
struct StatsCardOptions {
    int records = 4;
    uint32_t seed = 1;
    int32_t creationTime = kDefaultCreationTime;
};

enum class Protocol { Vlp, CcTalk, Mdb };

// A packet-log card: `records` 1024-byte blocks of traffic recorded by the KP7 logger.
struct PacketCardOptions {
    Protocol protocol = Protocol::Vlp;
    int records = 4;
    uint32_t seed = 1;
    int32_t creationTime = kDefaultCreationTime;
};

// The card header counters as the writer left them.
struct Counters {
    uint32_t capacity = 0;
    uint32_t wrapped = 0;
    uint32_t firstIndex = 0;
    uint32_t nextIndex = 0;
};

Bytes MakeLogCard(const LogCardOptions& options);
Bytes MakeStatsCard(const StatsCardOptions& options);
Bytes MakePacketLogCard(const PacketCardOptions& options);

// The counters of a log card (at offset 0) or of a statistics card's record area.
Counters ReadCounters(const Bytes& card, std::size_t headerOffset = 0);

// The time stamp counter of a log record block (little-endian bytes 0..3); validators stamp their
// records in the order they write them.
uint32_t RecordTimeIndex(const uint8_t* block);

bool WriteCardFile(const std::filesystem::path& path, const Bytes& card, std::string& error);

} // namespace cardmaker
