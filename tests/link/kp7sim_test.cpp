// The simulated programmer itself, driven through the library as the program drives a real one.
#include "sim_fixture.h"

#include "vlplink/codec/frame.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <utility>

using namespace linktest;
using kp7sim::CommandKind;
using kp7sim::Slot;

namespace {

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a test inserts it as a card. An empty vector still creates the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Starts each test with an open port and one answered SYNC. That SYNC counts in
// CommandsReceived(), and the next command carries the sequence bit 0x80, which some tests below
// rely on.
class Programmer : public SimLink {
protected:
    void SetUp() override
    {
        SimLink::SetUp();
        Open();
        ASSERT_EQ(Result(Send({0x11})), 1);
    }

    // Status byte and the 128 data bytes of a memory read.
    VlpRecord Read(uint32_t address)
    {
        // The address goes out highest byte first: 0x02000000 becomes 02 00 00 00.
        return Send({0x30, 0x05, 0x15, 0x01, static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                     static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)});
    }

    VlpRecord SendBlock(const std::vector<uint8_t>& block)
    {
        VlpRecord command{};
        // The length is fixed whatever the size of the block, so callers pass exactly 128 bytes. A
        // shorter block would go out padded with zeros.
        command.length = 128;
        std::copy(block.begin(), block.end(), command.data);
        VlpRecord reply{};
        Command(&reply, &command);
        return reply;
    }

    // Program command, header naming the slot (2 slot A, 0 the other) and the blocks; the status bytes.
    std::vector<uint8_t> WriteImage(uint8_t targetSlot, const std::vector<std::vector<uint8_t>>& blocks)
    {
        // The result has one status for the program command, one for the header, one for each
        // block and one for the closing SYNC. Two blocks give five entries, the header's at index
        // 1 and the first block's at index 2. A refusal does not end the dialogue, so the later
        // entries are there in any case.
        std::vector<uint8_t> status{Send({0x0B, 0x11}).data[0]};
        std::vector<uint8_t> header(128, 0);
        // The count is a single byte, so an image can have at most 255 blocks.
        header[0] = static_cast<uint8_t>(blocks.size());
        header[2] = 'K', header[3] = 'R', header[4] = 'V', header[5] = 0x11;
        header[17] = targetSlot;
        status.push_back(SendBlock(header).data[0]);
        for (const auto& block : blocks)
            status.push_back(SendBlock(block).data[0]);
        status.push_back(Send({0x11}).data[0]);
        return status;
    }
};

} // namespace

TEST_F(Programmer, IdentityCarriesTheFirmwareVersionInCharactersSevenToNine)
{
    for (int version : {103, 102, 7}) {
        sim_.SetFirmwareVersion(version);
        const VlpRecord reply = Send({0x30, 0x05, 0x44});
        ASSERT_EQ(reply.data[0], 0xF0);
        // The reply's first byte is the status, so the text starts one byte later and is one byte
        // shorter than the reply.
        const std::string text(reinterpret_cast<const char*>(reply.data + 1), reply.length - 1);
        EXPECT_EQ(text.substr(0, 3), "KP7");
        // Characters seven to nine are index 6 to 8. For version 7, std::stoi takes leading zeros
        // as well as spaces, so the test fixes the place and the value but not the padding.
        EXPECT_EQ(std::stoi(text.substr(6, 3)), version) << text;
    }
}

TEST_F(Programmer, MemDataReportsWhichSlotsHoldACard)
{
    WriteFile(dir_ / "a", {});
    WriteFile(dir_ / "b", {});
    struct Case {
        bool a, b;
        uint8_t flags;
    };
    // Slot A counts 2 and the other slot 1, so both cards together give 3.
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 2}, Case{false, true, 1}, Case{true, true, 3}}) {
        // Both slots are emptied first, because a card from the case before would otherwise still
        // be reported.
        sim_.RemoveCard(Slot::A);
        sim_.RemoveCard(Slot::Other);
        if (c.a) {
            ASSERT_TRUE(sim_.InsertCard(Slot::A, (dir_ / "a").string()));
        }
        if (c.b) {
            ASSERT_EQ(sim_.Control("insert b " + (dir_ / "b").string()), "ok");
        }
        const VlpRecord reply = Send({0x30, 0x05, 0x08, 0x00});
        EXPECT_EQ(Bytes(reply, reply.length), (std::vector<uint8_t>{0xF0, c.flags}));
    }
    EXPECT_FALSE(sim_.InsertCard(Slot::A, (dir_ / "missing").string()));  // a missing file is no card
}

TEST_F(Programmer, MemoryReadsServeTheCardFileAndErasedMemoryPastIt)
{
    // 200 bytes end inside the second 128-byte read, which then has to mix 72 bytes of the file
    // with 56 of erased memory.
    std::vector<uint8_t> card(200);
    for (size_t i = 0; i < card.size(); ++i)
        card[i] = static_cast<uint8_t>(i);
    WriteFile(dir_ / "a", card);
    ASSERT_TRUE(sim_.InsertCard(Slot::A, (dir_ / "a").string()));
    VlpRecord reply = Read(kp7sim::kSlotABase);
    ASSERT_EQ(reply.length, 129);
    EXPECT_EQ(std::vector<uint8_t>(reply.data + 1, reply.data + 129), std::vector<uint8_t>(card.begin(), card.begin() + 128));
    reply = Read(kp7sim::kSlotABase + 128);
    // The status takes index 0, so card byte 128 is at index 1 and the last one, 199, at index 72.
    // Index 73 is the first byte past the file.
    EXPECT_EQ(reply.data[72], 199);
    EXPECT_EQ(reply.data[73], 0xFF);
    EXPECT_EQ(reply.data[128], 0xFF);
    // An empty slot and an address that belongs to no slot are refused with different codes.
    EXPECT_EQ(Read(kp7sim::kOtherSlotBase).data[0], kp7sim::kReplyNoCard);
    EXPECT_EQ(Read(0x02000000).data[0], kp7sim::kReplyBadParam);
}

TEST_F(Programmer, WriteDialogueStoresTheCardAreaOnTheSlotThatByte17Names)
{
    WriteFile(dir_ / "a", {});
    // Filled with 0xEE and longer than any image written here, so a write to the wrong slot or
    // past the image's end shows up.
    WriteFile(dir_ / "b", std::vector<uint8_t>(512, 0xEE));
    ASSERT_TRUE(sim_.InsertCard(Slot::A, (dir_ / "a").string()));
    ASSERT_TRUE(sim_.InsertCard(Slot::Other, (dir_ / "b").string()));
    // A block of nothing but 0x7F has every byte doubled on the wire, so the write also shows that
    // the stuffing is undone before the data is stored.
    const std::vector<std::vector<uint8_t>> blocks = {std::vector<uint8_t>(128, 0x7F), std::vector<uint8_t>(128, 0x01)};
    EXPECT_EQ(WriteImage(2, blocks), std::vector<uint8_t>(5, 0xF0));
    auto onA = FileBytes(dir_ / "a");
    // The file was empty, so it has grown to just the two blocks, without the header.
    ASSERT_EQ(onA.size(), 256u);
    EXPECT_EQ(onA[0], 0x7F);
    EXPECT_EQ(onA[255], 0x01);
    EXPECT_EQ(FileBytes(dir_ / "b"), std::vector<uint8_t>(512, 0xEE));

    EXPECT_EQ(WriteImage(0, {std::vector<uint8_t>(128, 0x33)}), std::vector<uint8_t>(4, 0xF0));
    const auto onB = FileBytes(dir_ / "b");
    EXPECT_EQ(onB[127], 0x33);
    EXPECT_EQ(onB[128], 0xEE);  // the rest of the card is left as it was
    // Reading back through the programmer, also after taking the card out and putting it back.
    ASSERT_EQ(sim_.Control("remove b"), "ok");
    ASSERT_TRUE(sim_.InsertCard(Slot::Other, (dir_ / "b").string()));
    // Index 1 is the first card byte, after the status.
    EXPECT_EQ(Read(kp7sim::kOtherSlotBase).data[1], 0x33);
}

TEST_F(Programmer, HeaderForAnEmptyOrUnknownSlotIsRefused)
{
    // No card is in yet, so the header is refused although 2 is a valid slot. The second call has
    // a card in slot A and names slot 1, which is neither 2 nor 0.
    std::vector<uint8_t> status = WriteImage(2, {});
    EXPECT_EQ(status[1], kp7sim::kReplyNoCard);
    WriteFile(dir_ / "a", {});
    ASSERT_TRUE(sim_.InsertCard(Slot::A, (dir_ / "a").string()));
    EXPECT_EQ(WriteImage(1, {})[1], kp7sim::kReplyBadParam);
}

TEST_F(Programmer, ReplyCodeFaultForTheNextBlockOnly)
{
    WriteFile(dir_ / "a", {});
    ASSERT_TRUE(sim_.InsertCard(Slot::A, (dir_ / "a").string()));
    // Set before the dialogue begins, yet limited to blocks: the program command and the header
    // pass without using up the one fault.
    ASSERT_EQ(sim_.Control("code F3 1 block"), "ok");
    const std::vector<uint8_t> block(128, 0x10);
    EXPECT_EQ(WriteImage(2, {block, block}), (std::vector<uint8_t>{0xF0, 0xF0, 0xF3, 0xF0, 0xF0}));
    // Two blocks arrived, not three: a refusal is a reply like any other, so the library does not
    // send the block again.
    EXPECT_EQ(sim_.CommandsReceived(CommandKind::Block), 2);
}

TEST_F(Programmer, DelayedReplyArrivesWithinTheTimeout)
{
    ASSERT_EQ(sim_.Control("delay 300"), "ok");
    VlpRecord reply{};
    const long long ms = ElapsedMs([&] { reply = Send({0x30, 0x05, 0x08, 0x00}); });
    EXPECT_EQ(Result(reply), 1);
    // The lower bound shows that the delay really took place; without it the test would also pass
    // if the control did nothing.
    EXPECT_GE(ms, 300);
    EXPECT_EQ(sim_.CommandsReceived(), 2);  // the SYNC of SetUp and this one: no re-send
}

TEST(Kp7SimControl, CommandsAreCheckedBeforeTheyAct)
{
    // This simulator is never started, so the control lines are checked without a port or a host.
    // It is shared by all the cases, and settings from earlier lines are still in force for later
    // ones.
    kp7sim::Simulator sim;
    struct Case {
        const char* line;
        bool ok;
    };
    const Case cases[] = {
        {"silent", true},         {"silent on", true},        {"silent off read", true}, {"badcrc 3 header", true},
        {"wrongseq 2", true},     {"garbage on any", true},   {"code F1", true},         {"code f3 1 block", true},
        {"delay 0", true},        {"clear", true},            {"firmware 103", true},    {"status", true},
        {"remove a", true},       {"stall on", true},         {"stall off", true},       {"stall", false},
        {"silent -1", false},     {"silent 2 blocks", false}, {"code", false},          {"code 1FF", false},
        {"delay x", false},       {"firmware 1000", false},   {"insert c /tmp/x", false}, {"insert a", false},
        {"insert a /nonexistent/card", false}, {"stall maybe", false}, {"frobnicate", false},
    };
    for (const Case& c : cases) {
        const std::string answer = sim.Control(c.line);
        // Only an answer that begins with "error" counts as a refusal, so "ok", "ok" with more
        // text and the status text all pass.
        EXPECT_EQ(answer.rfind("error", 0) != 0, c.ok) << c.line << ": " << answer;
    }
}

TEST_F(Programmer, CommandHandlerServesCommandsTheProgrammerDoesNotKnow)
{
    EXPECT_EQ(Send({0x42}).data[0], kp7sim::kReplyUnknown);
    sim_.SetCommandHandler([](kp7sim::Simulator& sim, const uint8_t* data, size_t length) {
        // Returning false leaves the command to the simulator's own handling, which is why 0x43
        // below is still answered as unknown.
        if (length != 1 || (data[0] != 0x42 && data[0] != 0x44))
            return false;
        sim.SendReply(data[0] == 0x42 ? std::vector<uint8_t>{0xF0, 0x99} : std::vector<uint8_t>{});
        return true;
    });
    const VlpRecord reply = Send({0x42});
    EXPECT_EQ(Bytes(reply, reply.length), (std::vector<uint8_t>{0xF0, 0x99}));
    EXPECT_EQ(Send({0x43}).data[0], kp7sim::kReplyUnknown);
    // A reply without data is refused like a reply code 0, which must not read as "no port".
    EXPECT_EQ(Result(Send({0x44})), VLP_RESULT_REFUSED_BASE);
}

TEST_F(Programmer, RawModeTakesBytesInsteadOfFramesAndWritesRawBytes)
{
    std::vector<uint8_t> taken;
    // Collects one SYNC frame's worth of bytes, then answers it with a hand-made frame.
    sim_.SetRawHandler([&taken](kp7sim::Simulator& sim, uint8_t byte) {
        taken.push_back(byte);
        // Six bytes are a whole SYNC frame, since none of them needs doubling: start, address,
        // length, one data byte and two CRC bytes.
        if (taken.size() == 6) {
            const uint8_t data[] = {0xF0, 0x5A};
            // The answer repeats the address byte 0x80 of the command, so it carries the sequence
            // bit the host has just sent.
            const auto frame = vlp::BuildFrame(0x80, data, 2);
            sim.WriteRaw(frame.data(), frame.size());
        }
    });
    const VlpRecord reply = Send({0x11});
    EXPECT_EQ(Bytes(reply, reply.length), (std::vector<uint8_t>{0xF0, 0x5A}));
    // An empty handler brings back the handling of frames, which the last SYNC needs. It also ends
    // the use of taken, which the handler holds by reference.
    sim_.SetRawHandler({});
    EXPECT_EQ(taken, (std::vector<uint8_t>{0x7F, 0x80, 0x01, 0x11, 0x65, 0x82}));
    EXPECT_EQ(sim_.CommandsReceived(CommandKind::Sync), 1);  // only the one of SetUp
    EXPECT_EQ(Send({0x11}).data[0], 0xF0);
}

TEST_F(Programmer, ReplugGivesANewPtyAndRewritesThePortMap)
{
    const std::string before = sim_.SlavePath();
    ASSERT_EQ(sim_.Control("hangup"), "ok");
    // The port is still open on the host's side, but the command now ends with result 2 instead of
    // the 1 of an answered one.
    EXPECT_EQ(Result(Send({0x11})), 2);
    CloseComm();
    ASSERT_EQ(sim_.Control("replug").rfind("ok ", 0), 0u);
    std::ifstream map(dir_ / "ports");
    std::string name, path, driver;
    // The map line holds three fields separated by blanks: port name, device path and driver.
    map >> name >> path >> driver;
    EXPECT_EQ(name, "COM7");
    EXPECT_EQ(path, sim_.SlavePath());
    EXPECT_EQ(driver, "cdc_acm");
    Open();
    EXPECT_EQ(Result(Send({0x11})), 1);
}

// Plugged in again, the programmer starts afresh, whatever state the host left it in: a download's raw
// mode that the host gave up half-way, or firmware that hung (a stall). Before, each outlived the replug
// and the new port never answered.
TEST_F(Programmer, AReplugStartsTheProgrammerAfresh)
{
    // Each entry puts the programmer in a state where it answers no SYNC: a raw handler that
    // swallows every byte, or a stall.
    const std::pair<const char*, std::function<void()>> leftovers[] = {
        {"raw mode", [this] { sim_.SetRawHandler([](kp7sim::Simulator&, uint8_t) {}); }},
        {"stall", [this] { sim_.SetStalled(true); }},
    };
    for (const auto& [name, leave] : leftovers) {
        SCOPED_TRACE(name);
        leave();
        // The host lets go of the old port before the replug and opens the port again after it,
        // because the path behind COM7 may have changed.
        CloseComm();
        ASSERT_EQ(sim_.Control("replug").rfind("ok ", 0), 0u);
        Open();
        EXPECT_EQ(Result(Send({0x11})), 1);
        EXPECT_FALSE(sim_.Stalled());
    }
}
