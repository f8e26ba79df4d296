/*
 * Checks the card image files byte for byte against images the tests assemble themselves from a
 * 128-byte file header, a data header and the data or filler behind it. Each builder test runs a
 * build into a temporary folder, reads the resulting .crd file back and compares it whole or at
 * chosen offsets. The stats tests share a fixture whose fake cipher and scripted prompts record
 * what the builder passes to them. Other cases cover the date arithmetic, the choice of card
 * class, the size limit and the failures that must leave no file behind.
 */
#include "support/scripted_prompts.h"
#include "cards/card_formats.h"

#include "support/card_header.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace cw {
namespace {

using test::Concat;
using test::ReadFile;
using test::TempFolder;

// The block count is stored low byte first, in units of 128 bytes that leave out this header, so
// 192 blocks become C0 00. The slot byte is 0 for the other slot and 2 otherwise.
Bytes ExpectedImageHeader(uint16_t blocks, uint8_t slotByte)
{
    Bytes h(128, 0);
    h[0] = blocks & 0xFF;
    h[1] = blocks >> 8;
    const uint8_t fixed[] = {'K', 'R', 'V', 0x11, 'B', 1, 0x80};
    std::memcpy(&h[2], fixed, sizeof fixed);
    h[17] = slotByte;
    return h;
}

// The log header is filled up with 0xFF to 8192 bytes, which is the 64 blocks announced in the
// file header.
Bytes ExpectedLogArea(uint8_t cardClass, uint32_t creationTime)
{
    Bytes area = test::logHeader(cardClass, 8190, 0, 0, 0, "99999 KRV CARD", static_cast<int32_t>(creationTime));
    area.resize(8192, 0xFF);
    return area;
}

// Since 7 is odd, the values repeat only after 256 bytes, so data that is shifted or cut short
// shows up in a comparison.
Bytes Pattern(std::size_t size)
{
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + 3);
    return b;
}

TEST(CreationTime, CountsWholeDaysFromTheEpoch)
{
    EXPECT_EQ(CreationTime(1970, 1, 1), 0);
    EXPECT_EQ(CreationTime(1970, 1, 2), 86400);
    // 30 years of 365 days plus 7 leap days give 10957 days up to 1 January 2000; 31 + 29 more
    // reach 1 March.
    EXPECT_EQ(CreationTime(2000, 3, 1), 11017 * 86400);
    EXPECT_EQ(TodayCreationTime() % 86400, 0);
}

TEST(LogImage, ClassFollowsTheFormatFlags)
{
    struct Case {
        bool formatLogData, formatPacketLog;
        uint8_t cardClass;
    };
    // The packet flag matters only when log data is formatted too; without log data both settings
    // give 0x40.
    for (const Case c : {Case{true, false, 0x01}, Case{true, true, 0x81}, Case{false, false, 0x40},
                         Case{false, true, 0x40}}) {
        EXPECT_EQ(static_cast<uint8_t>(LogCardClass(c.formatLogData, c.formatPacketLog)), c.cardClass);
    }
}

TEST(LogImage, BuilderWritesTheCardAuditFileByteExact)
{
    TempFolder folder;
    for (bool otherSlot : {false, true}) {
        for (auto [logData, packet, cls] : {std::tuple{true, false, 0x01}, std::tuple{true, true, 0x81},
                                            std::tuple{false, false, 0x40}}) {
            ASSERT_TRUE(BuildLogImage({folder.path(), otherSlot, 86400}, logData, packet));
            const Bytes expected = Concat({ExpectedImageHeader(64, otherSlot ? 0 : 2), ExpectedLogArea(cls, 86400)});
            EXPECT_EQ(ReadFile(folder / "CardAuditFile.crd"), expected) << "class " << cls << " other " << otherSlot;
        }
    }
    const Bytes file = ReadFile(folder / "CardAuditFile.crd");
    // The last pass left its file in place, and 86400 is 0x00015180, so the time at offset 32 of
    // the log header reads 80 51 01 00, low byte first.
    EXPECT_EQ(Bytes(file.begin() + 128 + 32, file.begin() + 128 + 36), (Bytes{0x80, 0x51, 0x01, 0x00}));
}

TEST(LogImage, ALongerOldFileIsReplacedWhole)
{
    TempFolder folder;
    // The new image is 128 + 8192 = 8320 bytes, so without truncation the last 680 old bytes would
    // survive.
    test::WriteFile(folder / "CardAuditFile.crd", Bytes(9000, 0xAB));
    ASSERT_TRUE(BuildLogImage({folder.path(), false, 0}, true, false));
    EXPECT_EQ(ReadFile(folder / "CardAuditFile.crd"), LogImage(CardClass::AuditLog, false, 0));
}

TEST(InitialisationImage, PayloadRoundsUpToWholeKilobyteQuarters)
{
    struct Case {
        std::size_t payloadSize;
        uint32_t rounded; // L
        uint16_t blocks;  // N
    };
    TempFolder folder;
    // N counts a 4096-byte head, the rounded payload and a 4096-byte tail: for 5000 bytes, (4096 +
    // 8192 + 4096) / 128 = 128.
    for (const Case c : {Case{0, 0, 64}, Case{5000, 8192, 128}, Case{4096, 4096, 96}, Case{1, 4096, 96}}) {
        const Bytes payload = Pattern(c.payloadSize);
        test::WriteFile(folder / "init.e23", payload);
        // With the previous image gone, a build that writes nothing cannot pass on an old file.
        std::filesystem::remove(folder / "CardFile.crd");
        ASSERT_TRUE(BuildInitialisationImage({folder.path(), true, 86400}, folder / "init.e23"));

        // The header holds the rounded length here, whereas the stats image keeps the payload's
        // real length.
        Bytes head = test::writtenHeader(0x16, c.rounded);
        head.resize(4096, 0);
        Bytes body = payload;
        body.resize(c.rounded, 0);
        const Bytes expected = Concat({ExpectedImageHeader(c.blocks, 0), head, body, Bytes(4097, 0)});
        EXPECT_EQ(ReadFile(folder / "CardFile.crd"), expected) << c.payloadSize;
        // The image ends one byte past its last whole block, so that byte and the 128-byte file
        // header are taken off before dividing.
        EXPECT_EQ((expected.size() - 128 - 1) / 128, c.blocks);
    }
}

TEST(InitialisationImage, FailsWithoutPayloadOrWhenTooLongForTheBlockCount)
{
    TempFolder folder;
    const BuildResult missing = BuildInitialisationImage({folder.path(), false, 0}, folder / "absent.e23");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.reason.find("absent.e23"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "CardFile.crd"));

    // 2045 payload units plus head and tail make 2047 * 32 = 65504 blocks, which fits 16 bits; one
    // byte more rounds up to 2048 * 32 = 65536, which does not.
    EXPECT_TRUE(InitialisationImage(Bytes(2045 * 4096), false).has_value());
    EXPECT_FALSE(InitialisationImage(Bytes(2045 * 4096 + 1), false).has_value());
}

class StatsImageTest : public ::testing::Test {
protected:
    TempFolder folder;
    ScriptedPrompts prompts;
    std::string validatorType = "QB70";
    Bytes payload = Pattern(20000);
    Bytes seenByCipher;

    void SetUp() override { test::WriteFile(folder / "ucd_1298.e23", payload); }

    BuildResult Build(const PinCheck& pin, int32_t cipherResult = 1)
    {
        // The input block is saved before it is changed in place, so tests can check both what
        // went in and what came out. A result of 0 stands for refusal.
        const CardNumberFn cipher = [&](uint8_t* block) {
            seenByCipher.assign(block, block + 16);
            for (int i = 0; i < 16; ++i)
                block[i] ^= 0x5A;
            return cipherResult;
        };
        return BuildStatsImage({folder.path(), false, 86400}, folder / "ucd_1298.e23", validatorType, pin, cipher,
                               prompts);
    }

    // Takes the first 16384 payload bytes, so the payload must be at least that long; the short
    // payload test therefore checks its file piece by piece. The length in the header stays the
    // full 20000.
    Bytes Expected(const Bytes& cardNumber) const
    {
        Bytes head = test::writtenHeader(0x15, static_cast<uint32_t>(payload.size()));
        head.resize(4096, 0);
        std::copy(cardNumber.begin(), cardNumber.end(), head.begin() + 32);
        Bytes records = test::logHeader(0x04, 8190, 0, 0, 0, "17235 KRV CARD", 86400);
        records.resize(4096, 0);
        return Concat({ExpectedImageHeader(192, 2), head, Bytes(payload.begin(), payload.begin() + 16384), records});
    }
};

TEST_F(StatsImageTest, WithoutPinTheCardNumberIsZero)
{
    ASSERT_TRUE(Build({false, "12345"}));
    EXPECT_EQ(ReadFile(folder / "CardFile.crd"), Expected(Bytes(16, 0)));
    // An empty record shows that the cipher is not called when the PIN is switched off, even
    // though a PIN text is supplied.
    EXPECT_TRUE(seenByCipher.empty());
    EXPECT_EQ(validatorType, "TK480");
}

TEST_F(StatsImageTest, PinIsCutToFiveCharactersAndEncrypted)
{
    ASSERT_TRUE(Build({true, "9876543"}));
    const Bytes plain = {'9', '8', '7', '6', '5', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(seenByCipher, plain);
    // The cipher covers the whole 16-byte block, so the eleven padding zeros become 0x5A on the
    // card.
    Bytes number = plain;
    for (uint8_t& b : number)
        b ^= 0x5A;
    EXPECT_EQ(ReadFile(folder / "CardFile.crd"), Expected(number));
}

TEST_F(StatsImageTest, ShortPayloadIsZeroPaddedButItsLengthIsKept)
{
    payload = Pattern(300);
    test::WriteFile(folder / "ucd_1298.e23", payload);
    ASSERT_TRUE(Build({false, ""}));
    const Bytes file = ReadFile(folder / "CardFile.crd");
    ASSERT_EQ(file.size(), 128u + 24576u);
    // 300 is 0x012C, stored low byte first at offset 17 of the data header.
    EXPECT_EQ(Bytes(file.begin() + 128 + 17, file.begin() + 128 + 21), (Bytes{0x2C, 0x01, 0, 0}));
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), file.begin() + 128 + 4096));
    EXPECT_TRUE(std::all_of(file.begin() + 128 + 4096 + 300, file.begin() + 128 + 4096 + 16384,
                            [](uint8_t b) { return b == 0; }));
}

TEST_F(StatsImageTest, RefusedCardNumberIsReportedAndWritesNothing)
{
    EXPECT_FALSE(Build({true, "1"}, 0));
    // Stops the test here if no prompt was recorded, since the next lines index the first call.
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].text, "Error creating card number");
    EXPECT_EQ(prompts.calls[0].title, "Cardwright");
    EXPECT_EQ(prompts.calls[0].icon, Icon::Warning);
    EXPECT_FALSE(std::filesystem::exists(folder / "CardFile.crd"));
}

} // namespace
} // namespace cw
