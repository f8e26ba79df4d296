// Audit-log cards: validators write one 1024-byte record per event at index nextIndex + 1, wrapping
// to record 1 when the card is full.
#include "fleet.h"

#include <algorithm>
#include <cmath>

namespace cardmaker {
namespace {

constexpr double kPi = 3.14159265358979323846;

enum : uint8_t {
    kReject = 0,
    kHostReject = 1,
    kStackerJam = 3,
    kPathJam = 4,
    kCashboxRemoved = 5,
    kPowerUp = 9,
    kChecksumError = 10,
    kPsuTest = 11,
    kPayoutStarted = 103,
    kPayoutFinished = 107,
    kPaidOutNote = 116,
    kNoteStoredInPayout = 118,
    kFraud = 253,
    kBarCodeCredit = 254,
    kCashCredit = 255,
};

struct EventKind {
    uint8_t type;
    int weight;
    bool carriesNote; // the validator records its sensors and the note signal
};

const EventKind kEvents[] = {
    {kCashCredit, 40, true},    {kReject, 15, true},          {kHostReject, 5, true},
    {kFraud, 2, true},          {kBarCodeCredit, 3, false},   {kStackerJam, 2, false},
    {kPathJam, 2, false},       {kPowerUp, 4, false},         {kCashboxRemoved, 2, false},
    {kChecksumError, 1, false}, {kPsuTest, 1, false},         {kPayoutStarted, 2, false},
    {kPaidOutNote, 3, true},    {kPayoutFinished, 2, false},  {kNoteStoredInPayout, 2, true},
};
// Two parts of a total weight of 88, so about one record in 44 is blank.
constexpr int kBlankWeight = 2;

int TotalWeight()
{
    int total = kBlankWeight;
    for (const EventKind& e : kEvents)
        total += e.weight;
    return total;
}

// Nothing for a blank record (a write the validator could not complete).
const EventKind* PickEvent(Random& random)
{
    // The weights act as adjoining ranges: 0..39 is kCashCredit, 40..54 kReject, and so on. A pick
    // of 42 fails the first test, becomes 2 and lands in kReject; 86 and 87 pass the whole table
    // and give nullptr.
    int pick = random.below(TotalWeight());
    for (const EventKind& e : kEvents) {
        if (pick < e.weight)
            return &e;
        pick -= e.weight;
    }
    return nullptr;
}

// Cash credits, host rejects, fraud and stored or paid-out notes get a channel in 1..channelCount;
// types with no case, such as kPowerUp, get 0.
uint8_t EventCode(uint8_t type, const Validator& v, Random& random)
{
    switch (type) {
    case kReject:
        return static_cast<uint8_t>(random.between(1, 26));
    case kChecksumError:
        return static_cast<uint8_t>(random.between(1, 4));
    case kPsuTest:
        return static_cast<uint8_t>(random.between(1, 2));
    case kCashCredit:
    case kHostReject:
    case kFraud:
    case kPaidOutNote:
    case kNoteStoredInPayout:
        return static_cast<uint8_t>(random.between(1, v.channelCount));
    default:
        return 0;
    }
}

// A note passing a sensor: the reading dips while the note covers it.
void PutNoteSignal(Bytes& block, const Validator& v, Random& random)
{
    const int length = random.between(40, 50);
    block[223] = static_cast<uint8_t>(length);
    for (int s = 0; s < v.primarySensors; ++s) {
        const double depth = random.between(40, 110);
        for (int i = 0; i < 50; ++i) {
            // Half a sine wave over the first length samples, then flat. With target 180, depth
            // 100 and length 40, sample 20 is within 2 of 80 and samples 40..49 are within 2 of
            // 180.
            const double shape = i < length ? std::sin(kPi * i / length) : 0.0;
            const double level = v.targets[s] - depth * shape + random.between(-2, 2);
            block[224 + 50 * s + i] = static_cast<uint8_t>(std::clamp(level, 0.0, 255.0));
        }
    }
}

Bytes LogRecordBlock(uint32_t timeIndex, const Validator& v, Random& random)
{
    Bytes block(kRecordSize, 0);
    PutLe(block, 0, timeIndex, 4);
    PutIdentity(block, v);
    const EventKind* event = PickEvent(random);
    if (!event) {
        // The time index and serial number in bytes 0..7 survive, so a blank record can still be
        // placed in time order.
        std::fill(block.begin() + 8, block.end(), 0xFF);
        return block;
    }
    block[37] = v.dipSwitch;
    std::copy(v.statusBlock.begin(), v.statusBlock.end(), block.begin() + 38);
    PutBe(block, 64, v.valueMultiplier, 3);
    std::copy(v.channelValues.begin(), v.channelValues.end(), block.begin() + 68);
    block[84] = event->type;
    block[85] = EventCode(event->type, v, random);
    // Events without a note keep only the secondary count, as a power-up does.
    block[86] = static_cast<uint8_t>(event->carriesNote ? v.primarySensors : 0);
    block[87] = static_cast<uint8_t>(v.secondarySensors);
    if (event->carriesNote) {
        PutSensorArea(block, 88, v, random);
        PutNoteSignal(block, v, random);
    }
    return block;
}

} // namespace

// Needs a capacity of at least 1 and a start in 0..capacity; index then stays in 1..capacity and
// the copy below stays inside the card.
Bytes MakeLogCard(const LogCardOptions& options)
{
    Random random(options.seed);
    const std::vector<Validator> fleet = MakeFleet(std::clamp(options.validators, 1, 8), random);
    // One block more than capacity, since block 0 is the header and records count from 1. Slots
    // never written keep 0xFF.
    Bytes card((static_cast<std::size_t>(options.capacity) + 1) * kRecordSize, 0xFF);
    Counters counters{static_cast<uint32_t>(options.capacity), 0, static_cast<uint32_t>(options.start),
                      static_cast<uint32_t>(options.start)};
    uint32_t timeIndex = 1000 + random.below(5000);
    std::size_t writer = 0;
    int runLeft = 0;
    for (int e = 0; e < options.records; ++e) {
        // Zero before the first event, so that event picks a writer. A draw of 5 covers the
        // picking event and five more, so runs last 6..41 events; the same validator may be picked
        // twice running.
        if (runLeft-- == 0) {
            writer = static_cast<std::size_t>(random.below(static_cast<int>(fleet.size())));
            runLeft = random.between(5, 40);
        }
        uint32_t index = counters.nextIndex + 1;
        if (index > counters.capacity) {
            index = 1;
            counters.wrapped = 1;
        }
        // Steps of at least 3 keep the stamps strictly rising in write order, even where the
        // indices wrap.
        timeIndex += static_cast<uint32_t>(random.between(3, 900));
        const Bytes block = LogRecordBlock(timeIndex, fleet[writer], random);
        std::copy(block.begin(), block.end(), card.begin() + index * kRecordSize);
        counters.nextIndex = index;
        // After a wrap firstIndex moves with nextIndex. From start 0 with capacity 8190, 16378
        // events leave both at 16378 - 8190 = 8188, and the oldest record is 8189.
        if (counters.wrapped)
            counters.firstIndex = index;
    }
    // PutLogHeader skips some bytes, such as 36..39, which would otherwise keep the 0xFF fill.
    std::fill(card.begin(), card.begin() + kRecordSize, 0);
    PutLogHeader(card, 0, "99999 KRV CARD", kAuditLogClass, counters, options.creationTime, SensorNames());
    return card;
}

} // namespace cardmaker
