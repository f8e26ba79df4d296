/*
 * Runs the log and statistics uploads against card images put into a simulated KP7. A test makes
 * an image, inserts it, uploads with a request built from a header block, then compares the
 * decoded set, the raw bytes, the saved file, the prompts and the port state with that image.
 * Functions hung on progress texts step in during an upload, to inject a fault, ask for a stop or
 * look at the port. The image is kept in the fixture because the expected records are cut from it
 * afterwards.
 */
#include "card_maker.h"
#include "reports/card_log_header.h"
#include "reports/stats_record.h"
#include "station/record_upload.h"
#include "station/card_image.h"
#include "upload/sim_card.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cw::test {
namespace {

using kp7sim::CommandKind;
using kp7sim::Fault;
using kp7sim::Slot;

// Joins the named 1024-byte blocks of a card in the given order. Block 0 of an area is its header,
// so records count from 1: with area 0, record 11 is bytes 11264 to 12287; with area 20480, record
// 1 starts at 21504.
Bytes Records(const Bytes& card, std::size_t area, std::initializer_list<uint32_t> order)
{
    Bytes out;
    for (uint32_t k : order)
        out.insert(out.end(), card.begin() + area + k * 1024, card.begin() + area + (k + 1) * 1024);
    return out;
}

class RecordUpload : public SimCard {
protected:
    Bytes card;

    // Builds the request from any card bytes, which need not be those of the inserted card; two
    // tests below depend on that. headerAt must leave 1024 bytes to copy: 0 for a log card, 20480
    // for the header of the statistics area.
    UploadRequest Request(const Bytes& cardBytes, std::size_t headerAt = 0, SlotFlags cardSlots = {1, 0})
    {
        UploadRequest request;
        request.port = kPort;
        request.cardSlots = cardSlots;
        std::copy_n(cardBytes.begin() + headerAt, 1024, request.cardHeader.begin());
        request.header = parseCardLogHeader(request.cardHeader);
        request.sensorNames[0] = "Left IR Front";
        request.dataFolder = dir.path();
        return request;
    }

    LogUpload UploadLog(const Bytes& cardBytes, Slot slot = Slot::A)
    {
        // Kept in the member first, since ExpectRecordFile and the tests cut their expected bytes
        // from it.
        card = cardBytes;
        Insert(slot, card, "card");
        // The flags must name the slot the card was put into; any slot but A gives {0, 1}.
        const SlotFlags flags = slot == Slot::A ? SlotFlags{1, 0} : SlotFlags{0, 1};
        return UploadLogRecords(Request(card, 0, flags), vlp, prompts, progress);
    }

    StatsUpload UploadStats(int records, SlotFlags flags = {1, 0})
    {
        card = cardmaker::MakeStatsCard({records});
        Insert(Slot::A, card, "card");
        return UploadStatsRecords(Request(card, 20480, flags), vlp, prompts, progress);
    }

    // The record file: the header block as identified, the records, one zero block.
    void ExpectRecordFile(const Bytes& records)
    {
        Bytes expected(card.begin(), card.begin() + 1024);
        expected.insert(expected.end(), records.begin(), records.end());
        // resize appends the closing block of zeros, so three records make a file of 1024 + 3072 +
        // 1024 = 5120 bytes.
        expected.resize(expected.size() + 1024, 0);
        EXPECT_EQ(ReadFile(dir / "tmpRecords.rec"), expected);
    }
};

TEST_F(RecordUpload, UnwrappedCardFromFirstIndexToNextIndex)
{
    // The first index is 10 and three records follow it, so the upload covers card records 11, 12
    // and 13, while the progress texts count them from 1.
    const LogUpload upload = UploadLog(cardmaker::MakeLogCard({3, 10}));
    ASSERT_TRUE(upload.ok);
    const Bytes records = Records(card, 0, {11, 12, 13});
    // Only the filled part of the raw buffer is compared; fill tells where it ends, here 3072.
    EXPECT_EQ(Bytes(upload.raw.bytes.begin(), upload.raw.bytes.begin() + 3 * 1024), records);
    EXPECT_EQ(upload.raw.fill, 3u * 1024u);
    ExpectRecordFile(records);
    EXPECT_EQ(progress.texts, (std::vector<std::string>{"Record 1 of 3", "Record 2 of 3", "Record 3 of 3",
                                                         "Records uploaded"}));
    EXPECT_EQ(progress.maximum, 3);
    // The bar starts at 0, moves one step per record and goes back to 0 at the end.
    EXPECT_EQ(progress.values, (std::vector<int>{0, 1, 2, 3, 0}));
    ASSERT_EQ(upload.set.records.size(), 3u);
    EXPECT_EQ(upload.set.records[0].timeIndex, cardmaker::RecordTimeIndex(&card[11 * 1024]));
    EXPECT_THAT(upload.set.sensorNames[0], ::testing::StartsWith("Left IR Front"));
    EXPECT_FALSE(upload.set.serialNumbers.empty()); // the summary was rebuilt
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_TRUE(PortReleased());
}

// The port stays open from the first record to the last; one SYNC and eight reads per record.
TEST_F(RecordUpload, WrappedCardIsReadOldestFirstOnOneOpenPort)
{
    int openBetweenRecords = 0;
    // Runs when the fifth record is announced. PortReleased() is false while the port is held, so
    // the count becomes 1 only if the port was still open between two records.
    progress.at["Record 5 of 12"] = [&] { openBetweenRecords += !PortReleased(); };
    const LogUpload upload = UploadLog(cardmaker::MakeLogCard({20, 0, 12}), Slot::Other);
    ASSERT_TRUE(upload.ok);
    // Twenty records on a card with room for twelve have wrapped: the newest is record 20 - 12 =
    // 8, so the oldest is 9, and reading goes on from 12 to 1.
    const Bytes records = Records(card, 0, {9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8});
    ExpectRecordFile(records);
    // Rising time indexes show that the decoded set is in order of age too, not only the bytes of
    // the file.
    for (std::size_t i = 1; i < upload.set.records.size(); ++i)
        EXPECT_LT(upload.set.records[i - 1].timeIndex, upload.set.records[i].timeIndex);
    EXPECT_EQ(openBetweenRecords, 1);
    // Thirteen blocks at eight reads each make 104; a retry or a second header read would raise
    // the count.
    EXPECT_EQ(sim.CommandsReceived(CommandKind::MemoryRead), (1 + 12) * 8); // the header block, then the records
}

TEST_F(RecordUpload, PacketLogRecordsAreKeptButNotDecoded)
{
    // Such a card still gives its raw blocks and its record file in full; an empty typeName marks
    // the records as not decoded.
    const LogUpload upload = UploadLog(cardmaker::MakePacketLogCard({cardmaker::Protocol::CcTalk, 4}));
    ASSERT_TRUE(upload.ok);
    const Bytes records = Records(card, 0, {1, 2, 3, 4});
    EXPECT_EQ(upload.raw.fill, 4u * 1024u);
    EXPECT_EQ(Bytes(upload.raw.bytes.begin(), upload.raw.bytes.begin() + 4 * 1024), records);
    ExpectRecordFile(records);
    for (const LogRecord& r : upload.set.records)
        EXPECT_TRUE(r.typeName.empty());
}

// A read that fails once is tried again; a record that still cannot be read ends the upload, is named,
// and leaves no record file behind.
TEST_F(RecordUpload, UnreadableRecordEndsTheUploadAndWritesNoFile)
{
    // A file left by an earlier upload is put there first, so its absence at the end shows that
    // the failed upload removed it as well as writing none.
    WriteFile(dir / "tmpRecords.rec", Bytes(10, 1));
    // Two faults are needed, because the first is used up by the read and the second by its retry.
    // They are set as record 2 is announced, so the header and record 1 are read without trouble.
    progress.at["Record 2 of 3"] = [&] { sim.InjectFault(Fault::ReplyCode, 2, CommandKind::MemoryRead, 0xF5); };
    const LogUpload upload = UploadLog(cardmaker::MakeLogCard({3, 10}));
    EXPECT_FALSE(upload.ok);
    ASSERT_EQ(prompts.calls.size(), 1u);
    // The message gives both numberings: the second of records 11, 12 and 13 is card record 12.
    EXPECT_EQ(prompts.calls[0].text,
              "Record 2 of 3 (card record 12) could not be read from the card. The upload has stopped and nothing "
              "was saved.");
    EXPECT_EQ(prompts.calls[0].icon, Icon::Warning);
    EXPECT_FALSE(std::filesystem::exists(dir / "tmpRecords.rec"));
    EXPECT_EQ(progress.values.back(), 0);
    EXPECT_TRUE(PortReleased());
}

TEST_F(RecordUpload, ReadFailingOnceIsRetried)
{
    // The same fault as in the test above but only once, so the retry succeeds and the upload ends
    // complete and without a prompt.
    progress.at["Record 2 of 3"] = [&] { sim.InjectFault(Fault::ReplyCode, 1, CommandKind::MemoryRead, 0xF5); };
    const LogUpload upload = UploadLog(cardmaker::MakeLogCard({3, 10}));
    ASSERT_TRUE(upload.ok);
    ExpectRecordFile(Records(card, 0, {11, 12, 13}));
    EXPECT_TRUE(prompts.calls.empty());
}

// An unanswered SYNC ends the upload without a message, as a card pulled out would.
TEST_F(RecordUpload, UnansweredSyncEndsSilently)
{
    // One fault is enough here: unlike a failed memory read, a failed SYNC is not made good by a
    // retry.
    progress.at["Record 3 of 3"] = [&] { sim.InjectFault(Fault::ReplyCode, 1, CommandKind::Sync, 0xF3); };
    const LogUpload upload = UploadLog(cardmaker::MakeLogCard({3, 10}));
    EXPECT_FALSE(upload.ok);
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "tmpRecords.rec"));
    EXPECT_TRUE(PortReleased());
}

TEST_F(RecordUpload, StatisticsOpenAndCloseThePortPerRecord)
{
    int openBetweenRecords = 0;
    // The log upload holds its port at this point; the statistics upload must have released it, so
    // the count stays 0.
    progress.at["Record 3 of 4"] = [&] { openBetweenRecords += !PortReleased(); };
    const StatsUpload upload = UploadStats(4);
    ASSERT_TRUE(upload.ok);
    EXPECT_EQ(openBetweenRecords, 0);
    ASSERT_EQ(upload.set.statsRecords.size(), 4u);
    EXPECT_EQ(Bytes(upload.raw.bytes.begin(), upload.raw.bytes.begin() + 4 * 1024),
              Records(card, 20480, {1, 2, 3, 4}));
    // The serial number stands big-endian at bytes 4..7 of each record the validators wrote.
    const Bytes jsonBytes = ReadFile(dir / "tmpStatsRecords.rec");
    const std::string json(jsonBytes.begin(), jsonBytes.end());
    for (std::size_t i = 0; i < 4; ++i) {
        // Block 0 of the area is its header, so index 0 of the decoded set belongs to the block at
        // 20480 + 1024 = 21504.
        const uint8_t* record = &card[20480 + (i + 1) * 1024];
        // The first byte weighs most: bytes 0, 0, 1, 2 give 1 * 256 + 2 = 258.
        const uint32_t serial = uint32_t{record[4]} << 24 | uint32_t{record[5]} << 16 | uint32_t{record[6]} << 8 | record[7];
        // A zero serial could also match a record that was never filled in, so the comparison
        // would prove nothing.
        ASSERT_NE(serial, 0u);
        EXPECT_EQ(upload.set.statsRecords[i].serialNumber, serial);
        // The statistics file is JSON text, not raw blocks, so the serial is looked for as a
        // written number.
        EXPECT_NE(json.find("\"serialNumber\":" + std::to_string(serial)), std::string::npos) << serial;
    }
    EXPECT_EQ(progress.texts.back(), "Records uploaded");
    EXPECT_TRUE(PortReleased());
}

TEST_F(RecordUpload, EmptyStatisticsCardIsTold)
{
    const StatsUpload upload = UploadStats(0);
    EXPECT_FALSE(upload.ok);
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].text, "No Records available to upload");
    EXPECT_EQ(prompts.calls[0].icon, Icon::Warning);
    // Sixteen reads in all: the count of zero is found from the headers, and the upload ends
    // before a record is asked for.
    EXPECT_EQ(sim.CommandsReceived(CommandKind::MemoryRead), 2 * 8); // the two header blocks, no record
}

// The card's own header sizes and orders the upload: counters left in the request by an imported file
// (another count, another order) do not make the upload read the wrong records.
TEST_F(RecordUpload, TheCardsOwnHeaderRulesOverTheRequest)
{
    card = cardmaker::MakeLogCard({3, 10});
    Insert(Slot::A, card, "card");
    // The request describes a wrapped card of twelve records while the inserted card holds three.
    // Going by the request would read twelve records starting at 9.
    UploadRequest request = Request(cardmaker::MakeLogCard({20, 0, 12}));
    request.sensorNames[0] = "Imported";
    const LogUpload upload = UploadLogRecords(request, vlp, prompts, progress);
    ASSERT_TRUE(upload.ok);
    EXPECT_EQ(upload.count, 3u);
    // The result carries the header read from the inserted card, both parsed and as raw bytes, so
    // later steps need not use the request's.
    EXPECT_EQ(upload.card.header.recordCount, 3u);
    EXPECT_TRUE(std::equal(card.begin(), card.begin() + 1024, upload.card.cardHeader.begin()));
    EXPECT_THAT(upload.set.sensorNames[0], ::testing::StartsWith("Left IR Front")); // the card's, not "Imported"
    ExpectRecordFile(Records(card, 0, {11, 12, 13}));
}

// A card swapped for one of another kind is refused before any record is read.
TEST_F(RecordUpload, ACardOfAnotherKindIsRefused)
{
    // log chooses which upload runs and which header the request gets; message is the one prompt
    // expected.
    struct Case {
        const char* name;
        Bytes inserted;
        bool log;
        std::string message;
    };
    const Case cases[] = {
        {"blank card for a log upload", Bytes(8192, 0xFF), true,
         "The card in the KP7 could not be read as a log data card. Nothing was uploaded."},
        {"log card for a statistics upload", cardmaker::MakeLogCard({3}), false,
         "The card in the KP7 could not be read as a statistics card. Nothing was uploaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so prompts of the previous case would otherwise be counted
        // in this one.
        prompts.calls.clear();
        Insert(Slot::A, c.inserted, "card");
        // The request comes from a proper card of the wanted kind, which leaves the inserted card
        // as the only reason to refuse.
        const UploadRequest request =
            c.log ? Request(cardmaker::MakeLogCard({3})) : Request(cardmaker::MakeStatsCard({3}), 20480);
        const bool ok = c.log ? UploadLogRecords(request, vlp, prompts, progress).ok
                              : UploadStatsRecords(request, vlp, prompts, progress).ok;
        EXPECT_FALSE(ok);
        EXPECT_EQ(prompts.messages(), std::vector<std::string>{c.message});
        EXPECT_FALSE(std::filesystem::exists(dir / "tmpRecords.rec"));
        EXPECT_FALSE(std::filesystem::exists(dir / "tmpStatsRecords.rec"));
        EXPECT_TRUE(PortReleased());
    }
}

// A stop request ends either upload before its next record: the port is closed, nothing is saved and
// nothing is said (the user asked for it).
TEST_F(RecordUpload, StopRequestEndsTheUploadBeforeTheNextRecord)
{
    // The flag is set as record 2 is announced. That text stays the last one, which shows that the
    // upload neither went on to record 3 nor reported its end.
    progress.at["Record 2 of 3"] = [&] { progress.stop = true; };
    const LogUpload log = UploadLog(cardmaker::MakeLogCard({3, 10}));
    EXPECT_FALSE(log.ok);
    EXPECT_TRUE(log.stopped);
    EXPECT_EQ(progress.texts.back(), "Record 2 of 3");
    EXPECT_FALSE(std::filesystem::exists(dir / "tmpRecords.rec"));
    EXPECT_TRUE(PortReleased());

    // A new object drops the stop flag and the earlier function; with the flag still set, the
    // second upload would be stopped from the start.
    progress = RecordingProgress{};
    progress.at["Record 1 of 4"] = [&] { progress.stop = true; };
    const StatsUpload stats = UploadStats(4);
    EXPECT_FALSE(stats.ok);
    EXPECT_TRUE(stats.stopped);
    EXPECT_EQ(progress.texts.back(), "Record 1 of 4");
    EXPECT_FALSE(std::filesystem::exists(dir / "tmpStatsRecords.rec"));
    EXPECT_TRUE(PortReleased());
    // Checked once at the end, as prompts gathers the calls of both uploads.
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(RecordUpload, StatisticsWithoutACardCloseThePort)
{
    // The card is in the simulated slot, but the request's flags name no slot, and it is the
    // request that makes this upload fail.
    const StatsUpload upload = UploadStats(2, {0, 0});
    EXPECT_FALSE(upload.ok);
    EXPECT_TRUE(PortReleased());
    EXPECT_FALSE(std::filesystem::exists(dir / "tmpStatsRecords.rec"));
}

} // namespace
} // namespace cw::test
