/*
 * Uploads made-up log and statistics cards from the simulated KP7 and checks the records returned,
 * the files written, the messages shown and the state of the port. A test builds the card's bytes,
 * inserts them, describes the card in an UploadRequest and starts the upload; the expected records
 * are cut from the same bytes. Events in mid-upload hang on the progress text: an action stored in
 * progress.at under a text such as "Record 2 of 3" runs when the upload announces that record.
 * Cards are laid out in blocks of 1024 bytes, the header block directly ahead of the records, at
 * offset 0 on a log card and 20480 on a statistics card.
 */
#include "card_maker.h"
#include "reports/card_log_header.h"
#include "reports/raw_record_file.h"
#include "reports/stats_record.h"
#include "station/record_upload.h"
#include "cards/card_image.h"
#include "station/sim_card.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cw::test {
namespace {

using kp7sim::CommandKind;
using kp7sim::Fault;
using kp7sim::Slot;

// Cuts the given records out of a card and joins them in the order asked for, which is the order
// the upload should give. Block 0 of the area is the header, so records count from 1: with area
// 20480, record 1 is bytes 21504 to 22527. The card has to reach to the end of the highest record
// named, as the copy does no range check.
Bytes Records(const Bytes& card, std::size_t area, const std::vector<uint32_t>& order)
{
    Bytes out;
    for (uint32_t k : order)
        out.insert(out.end(), card.begin() + area + k * 1024, card.begin() + area + (k + 1) * 1024);
    return out;
}

// The names in a folder, sorted; none when it does not exist.
std::vector<std::string> Names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    // With an error code the iterator over a missing folder starts at its end instead of throwing,
    // so the loop does not run.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order; sorting lets the callers compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// 17 December 2026, 10:42:05 local time.
std::tm UploadTime()
{
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so 11 is December.
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 17;
    when.tm_hour = 10;
    when.tm_min = 42;
    when.tm_sec = 5;
    return when;
}

// Each of the high bytes is widened before its shift, since a byte promoted to int could be
// shifted into the sign bit. The bytes 00 01 F6 1B give 128539.
uint32_t BigEndian32(const Bytes& bytes, std::size_t at)
{
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// Puts a card into the simulator, builds the request that fits it and runs the upload with the
// fixture's link, prompts and progress.
class RecordUpload : public SimCard {
protected:
    // The bytes of the card under test. ExpectRecordFile takes the header block from here, so a
    // test that calls an upload function directly has to set it first.
    Bytes card;

    // Builds the request as if the card had just been identified: the header block is copied from
    // headerAt and parsed from that copy, so the two agree. The bytes must reach at least 1024
    // past headerAt. They need not be those of the inserted card, which lets a test ask for one
    // card while another is in the slot.
    UploadRequest Request(const Bytes& cardBytes, std::size_t headerAt = 0, SlotFlags cardSlots = {1, 0})
    {
        UploadRequest request;
        request.port = kPort;
        request.cardSlots = cardSlots;
        std::copy_n(cardBytes.begin() + headerAt, 1024, request.cardHeader.begin());
        request.header = parseCardLogHeader(request.cardHeader);
        request.sensorNames[0] = "Left IR Front";
        request.dataFolder = dir.path();
        // A fixed clock makes the time in the names of the kept files predictable.
        request.clock = UploadTime;
        return request;
    }

    LogUpload UploadLog(const Bytes& cardBytes, Slot slot = Slot::A)
    {
        card = cardBytes;
        Insert(slot, card, "card");
        // The flags have to name the slot the card went into, because the upload chooses the slot
        // to read by them.
        const SlotFlags flags = slot == Slot::A ? SlotFlags{1, 0} : SlotFlags{0, 1};
        return UploadLogRecords(Request(card, 0, flags), vlp, prompts, progress);
    }

    // The card goes into slot A whatever the flags say, so a test can pass {0, 0} and have the
    // upload believe that there is no card.
    StatsUpload UploadStats(int records, SlotFlags flags = {1, 0})
    {
        card = cardmaker::MakeStatsCard({records});
        Insert(Slot::A, card, "card");
        return UploadStatsRecords(Request(card, 20480, flags), vlp, prompts, progress);
    }

    // The record file: the header block as identified, the records, one zero block.
    void ExpectRecordFile(const Bytes& records)
    {
        // For three records the file is 1024 + 3 * 1024 + 1024 = 5120 bytes; the resize below
        // appends the closing block of zeros.
        Bytes expected(card.begin(), card.begin() + 1024);
        expected.insert(expected.end(), records.begin(), records.end());
        expected.resize(expected.size() + 1024, 0);
        EXPECT_EQ(ReadFile(dir / "tmpRecords.rec"), expected);
    }
};

TEST_F(RecordUpload, UnwrappedCardFromFirstIndexToNextIndex)
{
    // Three records written after index 10, so they lie in blocks 11, 12 and 13.
    const LogUpload upload = UploadLog(cardmaker::MakeLogCard({3, 10}));
    ASSERT_TRUE(upload.ok);
    const Bytes records = Records(card, 0, {11, 12, 13});
    EXPECT_EQ(Bytes(upload.raw.bytes.begin(), upload.raw.bytes.begin() + 3 * 1024), records);
    // fill tells how many bytes of the raw buffer hold records, here 3072, which is why the
    // comparison above stops at that length.
    EXPECT_EQ(upload.raw.fill, 3u * 1024u);
    ExpectRecordFile(records);
    EXPECT_EQ(progress.texts, (std::vector<std::string>{"Record 1 of 3", "Record 2 of 3", "Record 3 of 3",
                                                         "Records uploaded"}));
    EXPECT_EQ(progress.maximum, 3);
    // The bar starts at 0, moves on by one for each record and goes back to 0 at the end.
    EXPECT_EQ(progress.values, (std::vector<int>{0, 1, 2, 3, 0}));
    ASSERT_EQ(upload.set.records.size(), 3u);
    // Block 11 is the first record uploaded, so its time must come out first.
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
    // Adds 1 if the port is held at the moment record 5 is announced, which can only be seen from
    // inside the running upload.
    progress.at["Record 5 of 12"] = [&] { openBetweenRecords += !PortReleased(); };
    const LogUpload upload = UploadLog(cardmaker::MakeLogCard({20, 0, 12}), Slot::Other);
    ASSERT_TRUE(upload.ok);
    // 20 records on a card with room for 12 have wrapped: records 13 to 20 took the place of 1 to
    // 8. The oldest ones left are therefore in blocks 9 to 12, followed by the newer ones in
    // blocks 1 to 8.
    const Bytes records = Records(card, 0, {9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8});
    ExpectRecordFile(records);
    for (std::size_t i = 1; i < upload.set.records.size(); ++i)
        EXPECT_LT(upload.set.records[i - 1].timeIndex, upload.set.records[i].timeIndex);
    EXPECT_EQ(openBetweenRecords, 1);
    EXPECT_EQ(sim.CommandsReceived(CommandKind::MemoryRead), (1 + 12) * 8); // the header block, then the records
}

// The raw bytes and the record file must be complete as for an audit log, while the decoded
// records keep an empty type name.
TEST_F(RecordUpload, PacketLogRecordsAreKeptButNotDecoded)
{
    const LogUpload upload = UploadLog(cardmaker::MakePacketLogCard({cardmaker::Protocol::CcTalk, 4}));
    ASSERT_TRUE(upload.ok);
    const Bytes records = Records(card, 0, {1, 2, 3, 4});
    EXPECT_EQ(upload.raw.fill, 4u * 1024u);
    EXPECT_EQ(Bytes(upload.raw.bytes.begin(), upload.raw.bytes.begin() + 4 * 1024), records);
    ExpectRecordFile(records);
    for (const LogRecord& r : upload.set.records)
        EXPECT_TRUE(r.typeName.empty());
}

TEST_F(RecordUpload, ReadFailingOnceIsRetried)
{
    // One refused read is made good by a second try, without a message. Two refused in a row end
    // the upload, as the case "record the card does not give" further down shows.
    progress.at["Record 2 of 3"] = [&] { sim.InjectFault(Fault::ReplyCode, 1, CommandKind::MemoryRead, 0xF5); };
    const LogUpload upload = UploadLog(cardmaker::MakeLogCard({3, 10}));
    ASSERT_TRUE(upload.ok);
    ExpectRecordFile(Records(card, 0, {11, 12, 13}));
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(RecordUpload, StatisticsOpenAndCloseThePortPerRecord)
{
    int openBetweenRecords = 0;
    // The counterpart of the wrapped log card: at the announcement of record 3 the port must be
    // free, so the count stays at 0.
    progress.at["Record 3 of 4"] = [&] { openBetweenRecords += !PortReleased(); };
    const StatsUpload upload = UploadStats(4);
    ASSERT_TRUE(upload.ok);
    EXPECT_EQ(openBetweenRecords, 0);
    ASSERT_EQ(upload.set.statsRecords.size(), 4u);
    EXPECT_EQ(Bytes(upload.raw.bytes.begin(), upload.raw.bytes.begin() + 4 * 1024),
              Records(card, 20480, {1, 2, 3, 4}));
    // The serial number stands big-endian at bytes 4..7 of each record the validators wrote.
    const Bytes jsonBytes = ReadFile(dir / "tmpStatsRecords.rec");
    // The statistics file is JSON and not raw blocks, so the serial numbers are looked for in its
    // text.
    const std::string json(jsonBytes.begin(), jsonBytes.end());
    for (std::size_t i = 0; i < 4; ++i) {
        // Record i of the upload lies one block further on because of the area's header: i = 0 is
        // at 20480 + 1024 = 21504.
        const uint8_t* record = &card[20480 + (i + 1) * 1024];
        const uint32_t serial = uint32_t{record[4]} << 24 | uint32_t{record[5]} << 16 | uint32_t{record[6]} << 8 | record[7];
        // A serial number of 0 would also match a field that was left unset, so the made-up card
        // has to carry a real one.
        ASSERT_NE(serial, 0u);
        EXPECT_EQ(upload.set.statsRecords[i].serialNumber, serial);
        EXPECT_NE(json.find("\"serialNumber\":" + std::to_string(serial)), std::string::npos) << serial;
    }
    EXPECT_EQ(progress.texts.back(), "Records uploaded");
    EXPECT_TRUE(PortReleased());
}

TEST_F(RecordUpload, EmptyStatisticsCardIsTold)
{
    // The count is known only from the header block at 20480, so an empty card still costs two
    // blocks of eight reads, 16 in all.
    const StatsUpload upload = UploadStats(0);
    EXPECT_FALSE(upload.ok);
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].text, "No Records available to upload");
    EXPECT_EQ(prompts.calls[0].icon, Icon::Warning);
    EXPECT_EQ(sim.CommandsReceived(CommandKind::MemoryRead), 2 * 8); // the two header blocks, no record
}

// The card's own header sizes and orders the upload: counters left in the request by an imported file
// (another count, another order) do not make the upload read the wrong records.
TEST_F(RecordUpload, TheCardsOwnHeaderRulesOverTheRequest)
{
    card = cardmaker::MakeLogCard({3, 10});
    Insert(Slot::A, card, "card");
    // The request describes a wrapped card with 12 records while the one in the slot has 3. Going
    // by the request would read blocks 9 to 12 and 1 to 8 instead of 11 to 13.
    UploadRequest request = Request(cardmaker::MakeLogCard({20, 0, 12}));
    request.sensorNames[0] = "Imported";
    const LogUpload upload = UploadLogRecords(request, vlp, prompts, progress);
    ASSERT_TRUE(upload.ok);
    EXPECT_EQ(upload.count, 3u);
    EXPECT_EQ(upload.card.header.recordCount, 3u);
    // The result carries the header block read from the card, not the one from the request.
    EXPECT_TRUE(std::equal(card.begin(), card.begin() + 1024, upload.card.cardHeader.begin()));
    EXPECT_THAT(upload.set.sensorNames[0], ::testing::StartsWith("Left IR Front")); // the card's, not "Imported"
    ExpectRecordFile(Records(card, 0, {11, 12, 13}));
}

// A card swapped for one of another kind is refused before any record is read.
TEST_F(RecordUpload, ACardOfAnotherKindIsRefused)
{
    // A card put into the slot, the kind of upload asked for and the one message expected.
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
        // The cases share one fixture, so the messages of the case before must go, or the
        // comparison with a single message fails.
        prompts.calls.clear();
        Insert(Slot::A, c.inserted, "card");
        // The request is made from a proper card of the kind asked for, as if the cards had been
        // exchanged after the identification.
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
    progress.at["Record 2 of 3"] = [&] { progress.stop = true; };
    const LogUpload log = UploadLog(cardmaker::MakeLogCard({3, 10}));
    EXPECT_FALSE(log.ok);
    EXPECT_TRUE(log.stopped);
    // Neither record 3 nor "Records uploaded" is announced after the stop.
    EXPECT_EQ(progress.texts.back(), "Record 2 of 3");
    EXPECT_FALSE(std::filesystem::exists(dir / "tmpRecords.rec"));
    EXPECT_TRUE(PortReleased());

    // A fresh object drops the stop flag and the stored action; with the flag still set the
    // statistics upload would end for the wrong reason. New actions have to be stored after this,
    // as they are dropped with the old object.
    progress = RecordingProgress{};
    progress.at["Record 1 of 4"] = [&] { progress.stop = true; };
    const StatsUpload stats = UploadStats(4);
    EXPECT_FALSE(stats.ok);
    EXPECT_TRUE(stats.stopped);
    EXPECT_EQ(progress.texts.back(), "Record 1 of 4");
    EXPECT_FALSE(std::filesystem::exists(dir / "tmpStatsRecords.rec"));
    EXPECT_TRUE(PortReleased());
    EXPECT_TRUE(prompts.calls.empty());
}

// The link library's own message boxes, as it shows them.
std::vector<std::string> linkMessages;
// The link library takes a plain function pointer, which a lambda with captures cannot be, so the
// texts go into a variable outside the test.
void RecordLinkMessage(const char* text, const char* caption, int32_t)
{
    linkMessages.push_back(std::string(caption) + ": " + text);
}

// An upload that does not finish, whatever ends it, leaves the files of the last good upload as they
// were and writes none; one message says which side failed, none when the user asked to stop.
TEST_F(RecordUpload, AnUploadThatDoesNotFinishKeepsTheLastUploadsFiles)
{
    const std::string stopped = " The upload has stopped and nothing was saved.";
    const std::string notUploaded = " Nothing was uploaded.";
    // One way for an upload to fail or be stopped. at and happen say when and what, message is the
    // whole text the user should see, and unplugged marks the cases that need the programmer
    // connected again afterwards.
    struct Case {
        const char* name;
        bool stats;
        const char* at; // the progress text at which it happens; empty: before the upload starts
        std::function<void()> happen;
        std::string message; // empty: none
        bool unplugged = false;
    };
    const auto pullCard = [&] { sim.RemoveCard(Slot::A); };
    // Lasts until cleared, so that neither a re-send nor a retry gets an answer and the programmer
    // counts as silent.
    const auto silence = [&] { sim.InjectFault(Fault::NoReply, kp7sim::FaultPlan::kUntilCleared); };
    const auto unplug = [&] { sim.HangUp(); };
    const auto stop = [&] { progress.stop = true; };
    // The refused read is injected twice to use up the first try and its retry, whereas a single
    // refused SYNC already ends the upload. Card records are numbered by block: the second of
    // blocks 11, 12 and 13 is card record 12. The last two cases strike before the upload starts,
    // so their messages name no record and end differently.
    const Case cases[] = {
        {"log card pulled mid-upload", false, "Record 2 of 3", pullCard,
         "The card was taken out of the KP7 at record 2 of 3." + stopped},
        {"programmer silent mid-log-upload", false, "Record 2 of 3", silence,
         "The KP7 programmer stopped answering at record 2 of 3." + stopped},
        {"programmer unplugged mid-log-upload", false, "Record 3 of 3", unplug,
         "The KP7 programmer stopped answering at record 3 of 3." + stopped, true},
        {"record the card does not give", false, "Record 2 of 3",
         [&] { sim.InjectFault(Fault::ReplyCode, 2, CommandKind::MemoryRead, 0xF5); },
         "Record 2 of 3 (card record 12) could not be read from the card." + stopped},
        {"SYNC refused once", false, "Record 3 of 3",
         [&] { sim.InjectFault(Fault::ReplyCode, 1, CommandKind::Sync, 0xF3); },
         "Record 3 of 3 (card record 13) could not be read from the card." + stopped},
        {"stop request during a log upload", false, "Record 2 of 3", stop, ""},
        {"statistics card pulled mid-upload", true, "Record 2 of 3", pullCard,
         "The card was taken out of the KP7 at record 2 of 3." + stopped},
        {"programmer silent mid-statistics-upload", true, "Record 3 of 3", silence,
         "The KP7 programmer stopped answering at record 3 of 3." + stopped},
        {"stop request during a statistics upload", true, "Record 2 of 3", stop, ""},
        {"card pulled before a log upload", false, "", pullCard, "The card was taken out of the KP7." + notUploaded},
        {"programmer unplugged before a statistics upload", true, "", unplug,
         "The KP7 programmer stopped answering." + notUploaded, true},
    };
    // The link's own boxes would reach this callback; the station keeps them off.
    auto route = vlp.library().function<decltype(::SetMessageCallback)>("SetMessageCallback");
    ASSERT_TRUE(route);
    route(RecordLinkMessage);
    // The list is global and may hold texts from before this test.
    linkMessages.clear();
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    // Stands for the kept file of an earlier upload; the folder must hold this one name and
    // nothing else after each case.
    const std::filesystem::path kept = dir / "uploads" / "128539-log-2026-12-16T09-00-00.nrc";
    std::filesystem::create_directories(kept.parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.calls.clear();
        progress = RecordingProgress{};
        // Both files are written anew for each case, so a case that changed one does not make the
        // next one fail too.
        for (const char* file : {"tmpRecords.rec", "tmpStatsRecords.rec"})
            WriteFile(dir / file, earlier);
        WriteFile(kept, earlier);
        card = c.stats ? cardmaker::MakeStatsCard({3}) : cardmaker::MakeLogCard({3, 10});
        Insert(Slot::A, card, "card");
        // An empty text has the terminating zero as its first character; such a case strikes at
        // once, ahead of the upload.
        if (*c.at)
            progress.at[c.at] = c.happen;
        else
            c.happen();
        // The request comes from the bytes in memory, so it can be built even when the card has
        // already been pulled.
        const UploadRequest request = Request(card, c.stats ? 20480 : 0);
        // ok starts as true so that the expectation below holds only if the upload itself reported
        // a failure.
        bool ok = true, wasStopped = false;
        if (c.stats) {
            const StatsUpload upload = UploadStatsRecords(request, vlp, prompts, progress);
            // A kept file counts as success as well, so EXPECT_FALSE(ok) demands both a failed
            // result and no path to a kept file.
            ok = upload.ok || !upload.kept.empty();
            wasStopped = upload.stopped;
        } else {
            const LogUpload upload = UploadLogRecords(request, vlp, prompts, progress);
            ok = upload.ok || !upload.kept.empty();
            wasStopped = upload.stopped;
        }
        // Ends the lasting silence, which would otherwise carry over into the next case.
        sim.ClearFaults();
        if (c.unplugged) {
            std::string why;
            // The remaining cases need a working link, so a failed reconnection ends the test here
            // with its reason.
            ASSERT_TRUE(sim.Replug(&why)) << why;
        }
        EXPECT_FALSE(ok);
        // In the table an empty message marks the stop requests, which makes the two conditions
        // the same.
        EXPECT_EQ(wasStopped, c.message.empty());
        EXPECT_EQ(prompts.messages(), c.message.empty() ? std::vector<std::string>{} : std::vector{c.message});
        for (const char* file : {"tmpRecords.rec", "tmpStatsRecords.rec"})
            EXPECT_EQ(ReadFile(dir / file), earlier) << file;
        EXPECT_EQ(Names(kept.parent_path()), std::vector<std::string>{kept.filename().string()});
        EXPECT_EQ(ReadFile(kept), earlier);
        EXPECT_TRUE(PortReleased());
    }
    // Checked once after the loop, as the list gathers the link's boxes from all the cases.
    EXPECT_EQ(linkMessages, std::vector<std::string>{}); // one message each, the upload's
}

// Every upload that finishes is kept in uploads/ as a raw record file of its own (header block, records
// in upload order, zero block), named from the first validator serial number, the card kind and the
// upload's local time; a second upload in the same second gets a name of its own.
TEST_F(RecordUpload, EveryFinishedUploadIsKeptUnderItsOwnName)
{
    // A card, the blocks its kept file should consist of and the kind that appears in the file
    // name.
    struct Case {
        const char* name;
        Bytes card;
        std::size_t area; // card offset of the header block that starts the file
        std::vector<uint32_t> order;
        std::string kind;
    };
    const Case cases[] = {
        {"audit log", cardmaker::MakeLogCard({3, 10}), 0, {11, 12, 13}, "log"},
        {"packet log", cardmaker::MakePacketLogCard({cardmaker::Protocol::CcTalk, 2}), 0, {1, 2}, "packet-log"},
        {"statistics", cardmaker::MakeStatsCard({3}), 20480, {1, 2, 3}, "stats"},
    };
    const std::filesystem::path uploads = dir / "uploads";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each card, so that the count of names starts again and the listing below
        // shows this card's files alone.
        std::filesystem::remove_all(uploads);
        card = c.card;
        Insert(Slot::A, card, "card");
        Bytes expected(card.begin() + c.area, card.begin() + c.area + 1024);
        const Bytes records = Records(card, c.area, c.order);
        expected.insert(expected.end(), records.begin(), records.end());
        expected.resize(expected.size() + 1024, 0);
        // A packet-log record carries no validator serial number.
        const uint32_t serial = c.kind == "packet-log" ? 0 : BigEndian32(card, c.area + c.order[0] * 1024 + 4);
        // A serial number of 0 becomes "unknown", so the packet log gives
        // unknown-packet-log-2026-12-17T10-42-05.
        const std::string stem = (serial ? std::to_string(serial) : "unknown") + "-" + c.kind + "-2026-12-17T10-42-05";
        // Runs one upload of the current card and returns the path of the kept file, which is
        // empty when nothing was kept.
        const auto upload = [&](bool keep) {
            UploadRequest request = Request(card, c.area);
            request.keepUpload = keep;
            if (c.kind == "stats") {
                const StatsUpload done = UploadStatsRecords(request, vlp, prompts, progress);
                EXPECT_TRUE(done.ok);
                return done.kept;
            }
            const LogUpload done = UploadLogRecords(request, vlp, prompts, progress);
            EXPECT_TRUE(done.ok);
            return done.kept;
        };
        const std::filesystem::path first = upload(true);
        const std::filesystem::path second = upload(true);
        // Without keepUpload the upload still succeeds but returns no path; the listing below
        // shows that it left no third file.
        EXPECT_EQ(upload(false), std::filesystem::path());
        EXPECT_EQ(first, uploads / (stem + ".nrc"));
        EXPECT_EQ(second, uploads / (stem + "-2.nrc"));
        // "-2.nrc" comes first because '-' sorts before '.'.
        EXPECT_EQ(Names(uploads), (std::vector<std::string>{stem + "-2.nrc", stem + ".nrc"}));
        EXPECT_EQ(ReadFile(first), expected);
        EXPECT_EQ(ReadFile(second), expected);
        // A log upload writes the same bytes to tmpRecords.rec as to the kept file. Statistics go
        // to a JSON file instead, so there is nothing to compare for them.
        if (c.kind != "stats") {
            EXPECT_EQ(ReadFile(dir / "tmpRecords.rec"), expected);
        }
        // The raw record reader takes the kept file back with all its records.
        RawRecordFile file;
        std::string error;
        ASSERT_TRUE(loadRawRecordFile(first, file, error)) << error;
        EXPECT_EQ(file.recordCount(), c.order.size());
        EXPECT_TRUE(file.complete());
    }
    EXPECT_TRUE(prompts.calls.empty());
}

// A kept file that cannot be written is told, and the upload stands: its records are shown all the same.
TEST_F(RecordUpload, AKeptFileThatCannotBeWrittenDoesNotFailTheUpload)
{
    // A plain file with the folder's name keeps the folder from being created, so the kept file
    // has no place to go.
    WriteFile(dir / "uploads", Bytes(3, 0)); // a file where the folder would go
    const LogUpload upload = UploadLog(cardmaker::MakeLogCard({3, 10}));
    EXPECT_TRUE(upload.ok);
    EXPECT_TRUE(upload.kept.empty());
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_THAT(prompts.calls[0].text,
                ::testing::StartsWith("The records were uploaded but " + (dir / "uploads").string() + "/"));
    // The serial number before this part and the reason after the colon are left open, as the
    // reason depends on the system.
    EXPECT_THAT(prompts.calls[0].text, ::testing::HasSubstr("-log-2026-12-17T10-42-05.nrc could not be written: "));
    ExpectRecordFile(Records(card, 0, {11, 12, 13}));
}

TEST_F(RecordUpload, StatisticsWithoutACardCloseThePort)
{
    // A card is in slot A, but the flags report none, and the upload goes by the flags.
    const StatsUpload upload = UploadStats(2, {0, 0});
    EXPECT_FALSE(upload.ok);
    EXPECT_TRUE(PortReleased());
    EXPECT_FALSE(std::filesystem::exists(dir / "tmpStatsRecords.rec"));
}

} // namespace
} // namespace cw::test
