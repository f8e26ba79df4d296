// The card maker writes cards the way validators do; these tests read its cards back through the
// program's decoders, so a card that decodes to nonsense fails here rather than in an upload test.
#include "card_maker.h"

#include "reports/card_log_header.h"
#include "reports/log_record.h"
#include "reports/stats_record.h"
#include "station/record_upload_order.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <span>

namespace {

using cardmaker::Bytes;

// Gives a view into the card, not a copy, so the card must outlive it. The offset plus 1024 must
// lie within the card, because subspan does not check this.
std::span<const uint8_t> Block(const Bytes& card, std::size_t offset)
{
    return std::span<const uint8_t>(card).subspan(offset, 1024);
}

// A log card has its counters in block 0; a statistics card has a second header further in, which
// the caller reaches through the offset.
cw::CardLogHeader Header(const Bytes& card, std::size_t at = 0)
{
    return cw::parseCardLogHeader(Block(card, at));
}

TEST(CardMakerLog, CountersFollowTheWritesOfTheValidators)
{
    struct Case {
        int records, start, capacity;
        uint32_t wrapped, first, next, count;
    };
    // Until the ring wraps, next is start plus records. After that both indices stand at the slot
    // to be written next: 16378 - 8190 = 8188, and (5 + 12) - 10 = 7. The count then stays at the
    // capacity.
    const Case cases[] = {
        {100, 0, 8190, 0, 0, 100, 100},
        {3, 10, 8190, 0, 10, 13, 3},
        {8190, 0, 8190, 0, 0, 8190, 8190}, // exactly full is not yet wrapped
        {16378, 0, 8190, 1, 8188, 8188, 8190},
        {12, 5, 10, 1, 7, 7, 10},
        {0, 0, 8190, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Bytes card = cardmaker::MakeLogCard({c.records, c.start, c.capacity});
        // The file has its full size however few records it holds: one header block and a block
        // for each slot, so capacity 10 gives 11 * 1024 = 11264 bytes. The reads below rely on it.
        ASSERT_EQ(card.size(), (static_cast<std::size_t>(c.capacity) + 1) * 1024);
        const cw::CardLogHeader h = Header(card);
        EXPECT_EQ(std::string(card.begin(), card.begin() + 14), "99999 KRV CARD");
        EXPECT_EQ(card[15], 0x01);
        EXPECT_EQ(h.capacity, static_cast<uint32_t>(c.capacity));
        EXPECT_EQ(h.wrapped, c.wrapped) << c.records;
        EXPECT_EQ(h.firstIndex, c.first) << c.records;
        EXPECT_EQ(h.nextIndex, c.next) << c.records;
        EXPECT_EQ(h.recordCount, c.count) << c.records;
    }
}

// Time stamps grow in the order validators write, so reading a card oldest first gives rising stamps.
TEST(CardMakerLog, UploadOrderReadsOldestFirst)
{
    // The three cards cover a wrapped ring, a start away from slot 0 and a partly filled ring.
    // With 88 records in 50 slots, the oldest one left is in slot 38.
    for (const cardmaker::LogCardOptions& o : {cardmaker::LogCardOptions{88, 0, 50}, cardmaker::LogCardOptions{3, 10},
                                               cardmaker::LogCardOptions{40, 0, 50}}) {
        const Bytes card = cardmaker::MakeLogCard(o);
        const cw::CardLogHeader h = Header(card);
        const std::vector<uint32_t> order = cw::UploadOrder(h, h.recordCount);
        ASSERT_EQ(order.size(), h.recordCount);
        // The order holds block numbers with the header as block 0, so a number times 1024 is the
        // offset in the card. The comparison is strict, so a block listed twice fails as well.
        for (std::size_t i = 1; i < order.size(); ++i)
            EXPECT_LT(cardmaker::RecordTimeIndex(&card[order[i - 1] * 1024]),
                      cardmaker::RecordTimeIndex(&card[order[i] * 1024]))
                << "records " << order[i - 1] << " and " << order[i];
    }
}

TEST(CardMakerLog, RecordsDecodeAsSeveralValidatorsEvents)
{
    const Bytes card = cardmaker::MakeLogCard({2000, 0, 8190, 4, 7});
    cw::LogRecordSet set;
    // The records get their final number before decoding starts, because the loop holds a
    // reference into the vector while the decoder also receives the whole set.
    set.records.resize(2000);
    std::set<uint8_t> types;
    std::set<std::string> creditDetails;
    int blanks = 0, withSamples = 0, secondaryOnly = 0;
    for (std::size_t k = 1; k <= 2000; ++k) {
        cw::LogRecord& r = set.records[k - 1];
        cw::decodeLogRecord(Block(card, k * 1024), r, set);
        // Blank records are counted and then left out, so that the checks on types, samples and
        // reject codes see real events only.
        blanks += r.typeName == cw::kBlankRecordName;
        if (r.typeName == cw::kBlankRecordName)
            continue;
        types.insert(r.recordType);
        withSamples += !r.noteSamples.empty();
        secondaryOnly += r.primarySensorCount == 0 && r.secondarySensorCount > 0;
        if (r.recordType == 255)
            creditDetails.insert(r.detail);
        EXPECT_EQ(r.typeName.find("UNKNOWN"), std::string::npos);
        EXPECT_NE(r.detail, "Unknown reject code");
    }
    // The summary is built from the decoded records, so it comes after the loop and before the
    // checks on serial numbers and sensor counts.
    cw::rebuildLogSummary(set);
    for (uint8_t t : {0, 1, 3, 4, 9, 10, 11, 103, 107, 116, 253, 254, 255})
        EXPECT_TRUE(types.count(t)) << int(t);
    EXPECT_GT(blanks, 0);
    EXPECT_GT(withSamples, 500);
    EXPECT_GT(secondaryOnly, 0);
    EXPECT_GE(creditDetails.size(), 6u); // several note values in several currencies
    EXPECT_TRUE(creditDetails.count("20 EUR"));
    EXPECT_EQ(set.serialNumbers.size(), 5u); // four validators and the blank records' 0
    EXPECT_GE(set.maxPrimarySensors, 4);
}

TEST(CardMakerStats, RecordAreaFollowsTheWrittenCard)
{
    const Bytes card = cardmaker::MakeStatsCard({6});
    EXPECT_EQ(std::string(card.begin(), card.begin() + 14), "17235 KRV CARD");
    EXPECT_EQ(card[15], 0x80);
    EXPECT_EQ(card[16], 0x15);
    // The second header is block 20 of the card, 20 * 1024 = 20480. Its records follow from block
    // 21 on, so record 1 is at 21504 and record 6 at 26624.
    const cw::CardLogHeader h = Header(card, 20480);
    EXPECT_EQ(card[20480 + 15], 0x04);
    EXPECT_EQ(h.capacity, 8190u);
    EXPECT_EQ(h.recordCount, 6u);
    std::set<uint32_t> serials;
    for (std::size_t k = 1; k <= 6; ++k) {
        cw::StatsRecord r;
        cw::decodeStatsRecord(Block(card, 20480 + k * 1024), r);
        serials.insert(r.serialNumber);
        // The total and the counts for each channel are separate fields of the record, and a card
        // on which they disagree would give a report that contradicts itself.
        EXPECT_EQ(r.notesIn, std::accumulate(r.channelNotes.begin(), r.channelNotes.end(), 0u));
        EXPECT_GT(r.primarySensorCount, 0);
        EXPECT_GT(r.primarySensors[0].altGain, 0.0);
    }
    EXPECT_EQ(serials.size(), 6u);
}

// Works out CRC-16/CMS bit by bit, highest bit first, from the start value 0xFFFF with polynomial
// 0x8005. It uses no table, so it checks the cards independently of the program's table file. With
// no bytes it returns 0xFFFF.
uint16_t CrcCms(const uint8_t* bytes, std::size_t n)
{
    uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint16_t>(bytes[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

TEST(CardMakerPacket, VlpCardHoldsFramesWithGoodCrcsAndRisingStamps)
{
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The known check value proves the helper first; a wrong helper stops the test here and does
    // not make good frames look bad.
    ASSERT_EQ(CrcCms(digits, 9), 0xAEE7);

    const Bytes card = cardmaker::MakePacketLogCard({cardmaker::Protocol::Vlp, 3});
    EXPECT_EQ(card[15], 0x81);
    EXPECT_EQ(Header(card).recordCount, 3u);
    const std::span<const uint8_t> stream = std::span<const uint8_t>(card).subspan(1024, 3 * 1024);
    std::size_t p = 0, frames = 0, replies = 0;
    uint32_t lastStamp = 0;
    // A frame is 0x7F, one byte, the data length, the data, two CRC bytes and a four-byte stamp,
    // so it takes length + 9 bytes. With length 1, n is 6, the stamp starts at p + 6 and the next
    // frame at p + 10. A frame cut off by the end of the records ends the loop.
    while (p + 3 < stream.size() && p + stream[p + 2] + 9 <= stream.size()) {
        ASSERT_EQ(stream[p], 0x7F) << "at " << p;
        const std::size_t n = stream[p + 2] + 5u;
        // The CRC leaves out the leading 0x7F and its own two bytes, hence n - 3, and is stored
        // low byte first.
        const uint16_t crc = CrcCms(&stream[p + 1], n - 3);
        EXPECT_EQ(stream[p + n - 2] | stream[p + n - 1] << 8, crc);
        // The stamp is stored low byte first, and the top bit of its last byte is masked off
        // because it is not part of the time.
        const uint32_t stamp = stream[p + n] | stream[p + n + 1] << 8 | stream[p + n + 2] << 16 |
                               (stream[p + n + 3] & 0x7F) << 24;
        EXPECT_GT(stamp, lastStamp);
        lastStamp = stamp;
        replies += stream[p + 3] >= 0xF0;
        ++frames;
        p += n + 4;
    }
    EXPECT_GT(frames, 100u);
    // Half of the frames are replies, and a last command without its reply is allowed: 101 frames
    // need 50 replies.
    EXPECT_EQ(replies * 2, frames - frames % 2);
}

// ccTalk and MDB: an escaped stream of host and slave messages, each summing to 0 with its checksum.
TEST(CardMakerPacket, EscapedStreamsCarryHostAndSlaveMessages)
{
    for (cardmaker::Protocol protocol : {cardmaker::Protocol::CcTalk, cardmaker::Protocol::Mdb}) {
        const Bytes card = cardmaker::MakePacketLogCard({protocol, 2});
        std::vector<Bytes> messages;
        int hosts = 0, slaves = 0, stamps = 0;
        for (std::size_t i = 1024; i + 1 < 3 * 1024; ++i) {
            if (card[i] != 0x1E) {
                if (!messages.empty())
                    messages.back().push_back(card[i]);
                continue;
            }
            // The byte after 0x1E tells what follows: 0x7F starts a host message, 0x7E a slave
            // message, 0x7D a stamp, and a second 0x1E stands for one data byte of that value.
            const uint8_t marker = card[++i];
            if (marker == 0x1E && !messages.empty())
                messages.back().push_back(0x1E);
            hosts += marker == 0x7F;
            slaves += marker == 0x7E;
            stamps += marker == 0x7D;
            if (marker == 0x7F || marker == 0x7E)
                messages.emplace_back();
            // A stamp has four values, but a value of 0x1E is doubled in the stream. The values 05
            // 1E 00 02 therefore take five bytes, and skipping a fixed four would leave the last
            // one in a message.
            for (int value = 0; marker == 0x7D && value < 4; ++value)
                i += card[i + 1] == 0x1E ? 2 : 1;
        }
        EXPECT_GT(hosts, 20);
        // The stream may end after a host message, before its reply or stamp is written, so one of
        // each may be lacking.
        EXPECT_GE(slaves, hosts - 1);
        EXPECT_GE(stamps, hosts - 1);
        messages.pop_back(); // the last may be cut at the end of the records
        for (const Bytes& m : messages) {
            if (m.size() == 1 && m[0] == 0x00)
                continue; // MDB ACK
            EXPECT_EQ(std::accumulate(m.begin(), m.end(), 0u) % 256, 0u);
        }
    }
}

} // namespace
