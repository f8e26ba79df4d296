/*
 * Checks how the first block of a memory card becomes a card kind, a label, a list of offered
 * functions and the counters for an upload. Most tests build a header block in memory, pass it to
 * classifyCard, describeCard or ReadCardHeader, and compare the result with a table of cases.
 * describeCard takes the kind from its caller, so classification and description are tested apart.
 * ReadCardHeader fills the counters, the record set and the raw buffer its caller passes in, and
 * the tests watch how that buffer is sized.
 */
#include "station/card_identity.h"
#include "station/programmer.h"
#include "support/card_header.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

using test::logHeader;
using test::writtenHeader;

struct KindCase {
    const char* name;
    CardBlock block;
    CardKind kind;
};

TEST(CardIdentity, KindFromMagicClassAndType)
{
    CardBlock blank{};
    blank.fill(0xFF);
    // The leading digits of the magic do not decide the kind: 12345 KRV CARD is still a log, while
    // a changed last letter makes the card blank. A good magic is not enough either, as class 0x40
    // also counts as blank. Written cards are told apart by their type, and a type without a kind
    // of its own, such as 30, becomes OtherWritten.
    const KindCase cases[] = {
        {"erased card", blank, CardKind::Blank},
        {"audit log", logHeader(0x01, 8190, 0, 0, 5), CardKind::Log},
        {"packet log", logHeader(0x81, 8190, 0, 0, 5), CardKind::PacketLog},
        {"hostless refill", logHeader(0x40, 8190, 0, 0, 0), CardKind::Blank},
        {"other magic digits", logHeader(0x01, 8190, 0, 0, 5, "12345 KRV CARD"), CardKind::Log},
        {"magic differs in the checked part", logHeader(0x01, 8190, 0, 0, 5, "99999 KRV CARX"), CardKind::Blank},
        {"initialisation", writtenHeader(22), CardKind::Initialisation},
        {"update", writtenHeader(19), CardKind::Update},
        {"option update", writtenHeader(20), CardKind::OptionUpdate},
        {"statistics", writtenHeader(21), CardKind::Statistics},
        {"unknown written type", writtenHeader(30), CardKind::OtherWritten},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(classifyCard(c.block), c.kind) << c.name;
}

TEST(CardIdentity, LabelsAndFunctionLists)
{
    const auto standard = functionCaptions(FunctionList::Standard);
    const auto log = functionCaptions(FunctionList::Log);
    const auto stats = functionCaptions(FunctionList::Statistics);
    // An empty label means that describeCard offers no text for this kind, which is still a
    // success with ok set. The wrapped case has equal indices, so its 8190 records come from the
    // capacity and not from 7 - 7 = 0.
    struct Case {
        const char* name;
        CardKind kind;
        CardBlock block;
        std::optional<std::string> label;
        std::vector<std::string> list;
    } cases[] = {
        {"log with 5 records", CardKind::Log, logHeader(0x01, 8190, 0, 0, 5),
         "Log Data Card found. Card contains 5 records", log},
        {"packet log", CardKind::PacketLog, logHeader(0x81, 8190, 0, 0, 5),
         "VLP/CCT packet Log Data Card found. Card contains 5 records", log},
        {"wrapped", CardKind::Log, logHeader(0x01, 8190, 1, 7, 7), "Log Data Card found. Card contains 8190 records",
         log},
        {"no records", CardKind::Log, logHeader(0x01, 8190, 0, 0, 0), "Log Data Card found. Card contains 0 records",
         standard},
        {"statistics at 20480", CardKind::Statistics, logHeader(0x04, 8190, 0, 0, 12, "17235 KRV CARD"),
         "Statistics collection card found. Card contains 12 records", stats},
        {"initialisation", CardKind::Initialisation, writtenHeader(22), "Initialisation Card found", standard},
        {"update", CardKind::Update, writtenHeader(19), "Update Card found", standard},
        {"option update", CardKind::OptionUpdate, writtenHeader(20), "Option Update Card found", standard},
        {"unknown type keeps the label", CardKind::OtherWritten, writtenHeader(30), std::nullopt, standard},
        {"blank", CardKind::Blank, CardBlock{}, "Blank Card Found", standard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Identification id = describeCard(c.kind, c.block);
        EXPECT_TRUE(id.ok);
        EXPECT_EQ(id.label, c.label);
        EXPECT_EQ(id.functions, c.list);
    }
}

TEST(CardIdentity, FunctionListsStartWithFormatForLogDataAndFitEightButtons)
{
    for (FunctionList list : {FunctionList::Standard, FunctionList::Log, FunctionList::Statistics}) {
        const auto captions = functionCaptions(list);
        EXPECT_EQ(captions.front(), "Format for log data");
        // The captions are placed on eight buttons, so a ninth would have no place. Standard
        // already uses all eight, as its last index below is 7.
        EXPECT_LE(captions.size(), 8u);
    }
    // Upload Log Data takes position 1 in the log list, so the initialisation entry sits at 6
    // there and at 5 in the standard list. Code that picks a function by its position must know
    // which list is shown.
    const auto log = functionCaptions(FunctionList::Log);
    EXPECT_EQ(log[1], "Upload Log Data");
    EXPECT_EQ(log[6], "Format for initialisation");
    const auto standard = functionCaptions(FunctionList::Standard);
    EXPECT_EQ(standard[5], "Format for initialisation");
    EXPECT_EQ(standard[6], "Format for statistics collection card");
    EXPECT_EQ(standard[7], "Format for  bezel update card");
}

TEST(CardIdentity, DamagedCountersOfferNoUploadAndSizeNothing)
{
    // Each block breaks one limit on the counters. Read as a signed number, 0x80000000 would be
    // negative and pass a check against the upper limit alone.
    const CardBlock cases[] = {
        logHeader(0x01, 0x80000000u, 1, 0, 0), // capacity with byte 3 at 0x80, read unsigned
        logHeader(0x01, 9000, 0, 0, 5),        // capacity above what a card holds
        logHeader(0x01, 100, 0, 0, 101),       // more records than the capacity
    };
    for (const CardBlock& block : cases) {
        const Identification id = describeCard(CardKind::Log, block);
        EXPECT_EQ(id.functions, functionCaptions(FunctionList::Standard));
        EXPECT_NE(id.label->find("damaged"), std::string::npos) << *id.label;

        CardLogHeader counters;
        LogRecordSet set;
        RawRecordBuffer raw;
        // Damaged counters must not size the buffer: the first case would ask for about 2 TiB.
        // Only the 1024 bytes of the header block are kept.
        const HeaderRead read = ReadCardHeader(block, counters, set, raw);
        EXPECT_TRUE(read.damaged);
        EXPECT_FALSE(read.enableUpload);
        EXPECT_EQ(raw.bytes.size(), 1024u);
        EXPECT_EQ(raw.fill, 1024u);
    }
    EXPECT_NE(describeCard(CardKind::Statistics, logHeader(0x04, 9000, 0, 0, 1)).functions,
              functionCaptions(FunctionList::Statistics));
}

TEST(CardIdentity, ReadCardHeaderPreparesTheRawBufferAndSensorNames)
{
    // The card has not wrapped, so the indices give 7 - 2 = 5 records, and the buffer needs (5 +
    // 1) * 1024 = 6144 bytes with the header block.
    const CardBlock block = logHeader(0x81, 8190, 0, 2, 7)
                                .text(test::sensorNameOffset(0), "Sensor A")
                                .text(test::sensorNameOffset(35), "Last sensor");
    CardLogHeader counters;
    LogRecordSet set;
    set.sensorNames[40] = "stale";
    RawRecordBuffer raw;
    const HeaderRead read = ReadCardHeader(block, counters, set, raw);
    EXPECT_FALSE(read.damaged);
    EXPECT_TRUE(read.enableUpload);
    EXPECT_EQ(counters.recordCount, 5u);
    EXPECT_TRUE(counters.isPacketLog);
    EXPECT_EQ(raw.bytes.size(), 6u * 1024);
    // The buffer has its full size at once, but fill stands just behind the header, where the
    // first record will go.
    EXPECT_EQ(raw.fill, 1024u);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), raw.bytes.begin()));
    EXPECT_EQ(raw.bytes[1024], 0);
    EXPECT_EQ(set.sensorNames[0].substr(0, 8), "Sensor A");
    EXPECT_EQ(set.sensorNames[35].substr(0, 11), "Last sensor");

    // The same objects are passed again, so the buffer must shrink from 6144 bytes to the header
    // alone and keep no room from the card before.
    const HeaderRead none = ReadCardHeader(logHeader(0x01, 8190, 0, 0, 0), counters, set, raw);
    EXPECT_FALSE(none.enableUpload);
    EXPECT_EQ(raw.bytes.size(), 1024u);
}

// A full ring: the validator's indices have met again, yet the card holds its whole capacity.
TEST(CardIdentity, WrappedCardWithMeetingIndicesOffersItsUpload)
{
    struct Case {
        uint32_t capacity, wrapped, first, next;
        bool upload;
    };
    // On a wrapped card equal indices mean full, not empty. An index equal to the capacity, 8190,
    // is accepted too, as a validator may leave it there.
    const Case cases[] = {
        {8190, 1, 8188, 8188, true},
        {8190, 1, 0, 0, true},
        {8190, 1, 8190, 8190, true},
        {0, 1, 0, 0, false},  // a wrapped card with no room holds nothing
    };
    for (const Case& c : cases) {
        CardLogHeader counters;
        LogRecordSet set;
        RawRecordBuffer raw;
        const HeaderRead read = ReadCardHeader(logHeader(0x01, c.capacity, c.wrapped, c.first, c.next), counters, set, raw);
        EXPECT_EQ(read.enableUpload, c.upload) << c.first;
        EXPECT_EQ(counters.recordCount, c.capacity);
        EXPECT_EQ(raw.bytes.size(), (c.capacity + 1u) * 1024u);
    }
}

// Counting from one, characters 7 to 9 hold the number and later ones are ignored, so xyz does no
// harm. Reading stops at the first character that is not a digit, which turns 1a3 into 1, and a
// text too short to reach character 7 gives 0.
TEST(CardIdentity, FirmwareVersionFromCharactersSevenToNine)
{
    EXPECT_EQ(firmwareVersion("KP7   103"), 103);
    EXPECT_EQ(firmwareVersion("KP7 v 102xyz"), 102);
    EXPECT_EQ(firmwareVersion("KP7   1a3"), 1);
    EXPECT_EQ(firmwareVersion("KP7"), 0);
}

} // namespace
} // namespace cw
