// A card write cut short - the programmer unplugged, silent, or refusing a command - at each point of the
// transfer, then the card identified as the next polling tick would. A card whose write did not finish is
// never taken for a good card of the kind being written; a finished write leaves exactly the image.
#include "cards/card_formats.h"
#include "station/programmer.h"
#include "station/transfer.h"
#include "support/card_header.h"
#include "station/sim_card.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

using kp7sim::CommandKind;
using kp7sim::Fault;
using kp7sim::Slot;

enum class Cut { Refused, Silent, Unplugged };

struct Interruption {
    const char* name;
    Cut cut;
    int afterBlocks;                     // block commands answered OK before the cut is switched on
    CommandKind at;                      // the command refused or not answered (not for Unplugged)
    std::string label;                   // what identification then says of the card
};

class InterruptedWrite : public SimCard {
protected:
    static constexpr uint8_t kUpdateCardType = 19;

    // A card that held something else before: an update card, its header block and then 0x5A bytes.
    static Bytes OldCard(std::size_t size)
    {
        Bytes card(size, 0x5A);
        const Bytes header = writtenHeader(kUpdateCardType, 4096).bytes();
        std::copy(header.begin(), header.end(), card.begin());
        return card;
    }

    static Bytes Area(const Bytes& image)
    {
        const std::size_t blocks = image[0] | image[1] << 8;
        return Bytes(image.begin() + kImageHeaderSize, image.begin() + kImageHeaderSize + blocks * kTransferBlockSize);
    }

    bool Write(const Bytes& image)
    {
        WriteFile(dir / kCardFileName, image);
        return TransferDataToDevice(dir / kCardFileName, vlp, kPort, prompts, progress);
    }

    // Switches the cut on once afterBlocks blocks are acknowledged (before the transfer for none).
    void Arm(const Interruption& c, int blocks)
    {
        const auto cut = [this, c] {
            switch (c.cut) {
            case Cut::Refused: sim.InjectFault(Fault::ReplyCode, 1, c.at, 0xF3); break;
            case Cut::Silent: sim.InjectFault(Fault::NoReply, kp7sim::FaultPlan::kUntilCleared, c.at); break;
            case Cut::Unplugged: sim.HangUp(); break;
            }
        };
        if (c.afterBlocks == 0)
            cut();
        else
            progress.at["Block " + std::to_string(c.afterBlocks - 1) + " of " + std::to_string(blocks)] = cut;
    }

    // The programmer as the next polling tick finds it: faults off, plugged in again.
    Identification IdentifyAfter(const Interruption& c)
    {
        sim.ClearFaults();
        if (c.cut == Cut::Unplugged) {
            std::string why;
            EXPECT_TRUE(sim.Replug(&why)) << why;
        }
        return Programmer(vlp, prompts, kPort).IdentifyCard({1, 0});
    }

    // Writes the image over an old card with the cut armed and returns what identification says then.
    Identification CutShort(const Bytes& image, const Interruption& c, std::size_t cardSize)
    {
        Insert(Slot::A, OldCard(cardSize), "card");
        prompts.calls.clear();
        progress = {};
        Arm(c, static_cast<int>(Area(image).size() / kTransferBlockSize));
        EXPECT_FALSE(Write(image)) << "a cut write is not reported as done";
        EXPECT_EQ(prompts.calls.size(), 1u) << "the failure is told once";
        EXPECT_TRUE(progress.texts.empty() || progress.texts.back() != "Transfer complete");
        return IdentifyAfter(c);
    }

    Bytes CardMemory(std::size_t size)
    {
        Bytes card = ReadFile(dir / "card");
        card.resize(size);
        return card;
    }
};

const std::string kBlank = "Blank Card Found";
const std::string kOldCard = "Update Card found";

// The log card's header block (magic, class, counters) is its first block, and the KP7 writes block i at card
// offset 128 i in order: whatever part of the write has landed, the card must not yet read as a log card.
// (An unplugged or silent programmer costs the link's ten seconds; refused blocks cover most points.)
TEST_F(InterruptedWrite, LogFormatCutAnywhereIsNotALogCard)
{
    const Bytes image = LogImage(CardClass::AuditLog, false, 86400);
    const std::string logCard = "Log Data Card found. Card contains 0 records";
    const Interruption cases[] = {
        {"program command refused", Cut::Refused, 0, CommandKind::Program, kOldCard},
        {"header data refused", Cut::Refused, 0, CommandKind::Header, kOldCard},
        {"first block refused (it was stored)", Cut::Refused, 0, CommandKind::Block, kBlank},
        {"block 1 refused", Cut::Refused, 1, CommandKind::Block, kBlank},
        {"block 7 refused", Cut::Refused, 7, CommandKind::Block, kBlank},
        {"block 8 refused", Cut::Refused, 8, CommandKind::Block, kBlank},
        {"unplugged after 15 blocks", Cut::Unplugged, 15, CommandKind::Any, kBlank},
        {"silent from block 15", Cut::Silent, 15, CommandKind::Block, kBlank},
        {"last block refused", Cut::Refused, 63, CommandKind::Block, kBlank},
        {"unplugged after the last block", Cut::Unplugged, 64, CommandKind::Any, kBlank},
        {"SYNC after the last block refused", Cut::Refused, 64, CommandKind::Sync, kBlank},
        {"second program command refused", Cut::Refused, 64, CommandKind::Program, kBlank},
        {"second header data refused", Cut::Refused, 64, CommandKind::Header, kBlank},
        // The programmer stored the header block again and then said no: the card is whole and says so.
        {"header block rewrite refused", Cut::Refused, 64, CommandKind::Block, logCard},
    };
    for (const Interruption& c : cases) {
        SCOPED_TRACE(c.name);
        const Identification id = CutShort(image, c, kLogCardAreaSize);
        EXPECT_TRUE(id.ok);
        EXPECT_EQ(id.label.value_or("(label kept)"), c.label);
        if (c.label == logCard)
            EXPECT_EQ(CardMemory(kLogCardAreaSize), Area(image)) << "a card that reads as a log card is the image";
        else
            EXPECT_FALSE(id.packetLogCard.has_value()) << "taken for a log card";
    }
}

// The statistics card names itself in block 0 and carries its record-area header in its last 32 blocks.
TEST_F(InterruptedWrite, StatisticsFormatCutShortIsNotAStatisticsCard)
{
    const Bytes image = StatsImage(Bytes(20000, 0x42), CardNumber{}, false, 86400);
    const Interruption cases[] = {
        {"block 1 refused", Cut::Refused, 1, CommandKind::Block, kBlank},
        {"first block after the header block refused", Cut::Refused, 32, CommandKind::Block, kBlank},
        {"block 160 (record-area header) refused", Cut::Refused, 160, CommandKind::Block, kBlank},
        {"unplugged after the last block", Cut::Unplugged, 192, CommandKind::Any, kBlank},
    };
    for (const Interruption& c : cases) {
        SCOPED_TRACE(c.name);
        const Identification id = CutShort(image, c, 32768);
        EXPECT_EQ(id.label.value_or("(label kept)"), c.label);
        EXPECT_EQ(id.counters, CounterSource::None);
    }
}

// A whole write over an old card leaves exactly the image's bytes, and beyond them the old card untouched.
TEST_F(InterruptedWrite, WholeWriteLeavesExactlyTheImage)
{
    struct Case {
        const char* name;
        Bytes image;
        std::string label;
    };
    const Case cases[] = {
        {"log card", LogImage(CardClass::PacketLog, false, 86400),
         "VLP/CCT packet Log Data Card found. Card contains 0 records"},
        {"statistics card", StatsImage(Bytes(20000, 0x42), CardNumber{}, false, 86400),
         "Statistics collection card found. Card contains 0 records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t cardSize = 32768;
        Insert(Slot::A, OldCard(cardSize), "card");
        progress = {};
        ASSERT_TRUE(Write(c.image));
        const Bytes area = Area(c.image);
        Bytes expected = OldCard(cardSize);
        std::copy(area.begin(), area.end(), expected.begin());
        EXPECT_EQ(ReadFile(dir / "card"), expected);
        EXPECT_TRUE(prompts.calls.empty());
        const std::size_t blocks = area.size() / kTransferBlockSize;
        ASSERT_EQ(progress.texts.size(), blocks + 1) << "one label per block, then the end";
        EXPECT_EQ(progress.texts[blocks - 1], "Block " + std::to_string(blocks - 1) + " of " + std::to_string(blocks));
        EXPECT_EQ(progress.texts.back(), "Transfer complete");
        EXPECT_EQ(Programmer(vlp, prompts, kPort).IdentifyCard({1, 0}).label, c.label);
    }
}

// An image whose header announces fewer blocks than its file holds: the programmer stores those blocks and
// nothing else, and the rest of the card keeps what it held.
TEST_F(InterruptedWrite, ShortBlockCountWritesOnlyThoseBlocks)
{
    Insert(Slot::A, OldCard(kLogCardAreaSize), "card");
    Bytes image = LogImage(CardClass::AuditLog, false, 86400);
    image[image::kBlockCount] = 8;
    ASSERT_TRUE(Write(image));
    Bytes expected = OldCard(kLogCardAreaSize);
    std::copy(image.begin() + kImageHeaderSize, image.begin() + kImageHeaderSize + kHeaderBlockSize,
              expected.begin());
    EXPECT_EQ(ReadFile(dir / "card"), expected);
    EXPECT_EQ(progress.texts.size(), 9u);
}

// A statistics card whose header block is whole but whose record area never got its header (the write
// stopped before its end) holds no counters: it is not offered for upload as a statistics card.
TEST_F(InterruptedWrite, StatisticsCardWithoutItsRecordAreaHeaderIsNotOffered)
{
    struct Case {
        const char* name;
        Bytes area;
    };
    const Case cases[] = {
        {"zeros", Bytes(1024, 0)},
        {"erased", Bytes(1024, 0xFF)},
        {"a log header, not a record-area header", logHeader(0x01, 8190, 0, 0, 5, "17235 KRV CARD").bytes()},
        {"record-area class under another text", logHeader(0x04, 8190, 0, 0, 5, "17235 KRV DATA").bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes card = OldCard(statsAreaOffset + 1024);
        const Bytes header = writtenHeader(21, 20000).bytes();
        std::copy(header.begin(), header.end(), card.begin());
        std::copy(c.area.begin(), c.area.end(), card.begin() + statsAreaOffset);
        Insert(Slot::A, card, "card");
        const Identification id = Programmer(vlp, prompts, kPort).IdentifyCard({1, 0});
        EXPECT_TRUE(id.ok);
        EXPECT_EQ(id.label,
                  "Statistics collection card found. The card header is damaged, so its records cannot be uploaded.");
        EXPECT_EQ(id.functions, functionCaptions(FunctionList::Standard));
        EXPECT_EQ(id.counters, CounterSource::None);
    }
}

} // namespace
} // namespace cw::test
