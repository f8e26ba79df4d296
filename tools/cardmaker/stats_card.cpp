// Statistics collection cards: the card as the program wrote it (header block, payload, record-area
// header at 20480), then one statistics record per validator the card visited.
#include "fleet.h"

#include <algorithm>
#include <numeric>

namespace cardmaker {
namespace {

// Header block and payload together take 4096 + 16384 = 20480 bytes, which is where the record
// area begins.
constexpr std::size_t kWrittenHeaderSize = 4096;
constexpr std::size_t kPayloadSize = 16384;

// Fields up to byte 412 have fixed offsets; what follows depends on the validator. channelCount
// must not exceed 16, the number of counters.
Bytes StatsRecordBlock(const Validator& v, Random& random)
{
    Bytes block(kRecordSize, 0);
    PutIdentity(block, v);
    std::vector<uint32_t> perChannel(16, 0);
    // The shift halves the upper limit with each channel: 40000, 20000, 10000 and so on. Channels
    // beyond channelCount stay 0.
    for (int c = 0; c < v.channelCount; ++c)
        perChannel[static_cast<std::size_t>(c)] = static_cast<uint32_t>(random.between(0, 40000) >> c);
    // The total must equal the sum of the sixteen counters, which fill bytes 132 to 195.
    PutLe(block, 128, std::accumulate(perChannel.begin(), perChannel.end(), 0u), 4);
    for (std::size_t c = 0; c < 16; ++c)
        PutLe(block, 132 + 4 * c, perChannel[c], 4);
    PutLe(block, 196, static_cast<uint32_t>(random.between(0, 30)), 4);    // frauds
    PutLe(block, 200, static_cast<uint32_t>(random.between(0, 9000)), 4);  // rejects
    PutLe(block, 204, static_cast<uint32_t>(random.between(0, 65535)), 2); // extra word 1
    PutLe(block, 206, static_cast<uint32_t>(random.between(0, 60)), 2);    // jams
    PutLe(block, 208, static_cast<uint32_t>(random.between(0, 65535)), 2); // extra word 2
    block[210] = random.byte();
    block[384] = v.dipSwitch;
    std::copy(v.statusBlock.begin(), v.statusBlock.end(), block.begin() + 385);
    block[411] = static_cast<uint8_t>(v.primarySensors);
    block[412] = static_cast<uint8_t>(v.secondarySensors);
    // The sensor area varies in length, so the settings start where PutSensorArea says it ended.
    std::size_t at = PutSensorArea(block, 413, v, random);
    // Alternative settings: every first byte, then every second byte.
    for (uint8_t g : v.gain1)
        block[at++] = static_cast<uint8_t>(g / 2 + random.between(0, 10));
    for (uint8_t g : v.gain2)
        block[at++] = static_cast<uint8_t>(g / 2 + random.between(0, 10));
    return block;
}

} // namespace

// The area holds one more record than asked for, as its first place is the header: three records
// of 1024 bytes make a card of 20480 + 4 * 1024 = 24576 bytes.
Bytes MakeStatsCard(const StatsCardOptions& options)
{
    Random random(options.seed);
    const std::vector<Validator> fleet = MakeFleet(std::max(options.records, 1), random);
    Bytes card(kStatsRecordArea + (static_cast<std::size_t>(options.records) + 1) * kRecordSize, 0);

    PutWrittenHeader(card, 0, 0x15, static_cast<uint32_t>(kPayloadSize));
    for (std::size_t i = 0; i < kPayloadSize; ++i)
        card[kWrittenHeaderSize + i] = static_cast<uint8_t>(i * 13 + 5);

    const Counters counters{kFormattedCapacity, 0, 0, static_cast<uint32_t>(options.records)};
    PutLogHeader(card, kStatsRecordArea, "17235 KRV CARD", 0x04, counters, options.creationTime, SensorNames());
    // Counting starts at 1 to step over the header. The modulo starts the fleet again if it has
    // fewer validators than there are records.
    for (int i = 1; i <= options.records; ++i) {
        const Bytes block = StatsRecordBlock(fleet[static_cast<std::size_t>(i - 1) % fleet.size()], random);
        std::copy(block.begin(), block.end(), card.begin() + kStatsRecordArea + i * kRecordSize);
    }
    return card;
}

} // namespace cardmaker
