// Command transactions over a pty against the simulated KP7.
#include "sim_fixture.h"

#include <cstring>
#include <fstream>
#include <thread>

using namespace linktest;
using kp7sim::CommandKind;
using kp7sim::Fault;

namespace {

// The whole frame as it goes on the line: 0x7F, the sequence bit with the address (0x80 is bit
// set, address 0), the data length 1, the data byte 0x11 and two CRC bytes. Five bytes thus
// surround the data, which is where the "+ 5" in the length checks below comes from.
const std::vector<uint8_t> kSyncFrame = {0x7F, 0x80, 0x01, 0x11, 0x65, 0x82};

std::vector<uint8_t> LastTx()
{
    VlpRecord record{};
    GetLastTxPacket(&record);
    return Bytes(record, record.length);
}

// True if the reply has the 0xCC fill that Command leaves when no reply was accepted: data bytes 0
// to 199 and the length. Bytes from 200 on are outside the fill, so tests that care check them
// separately.
bool AllFill(const VlpRecord& reply)
{
    for (int i = 0; i < 200; ++i)
        if (reply.data[i] != 0xCC)
            return false;
    return reply.length == 0xCC;
}

} // namespace

// Follows the bit through the exchange: 0x80 for the SYNC, 0x00 and 0x80 for the next two
// commands, since an accepted reply toggles it after the send it belongs to.
TEST_F(SimLink, SyncFrameSetsTheSequenceBitAndAcceptedRepliesToggleIt)
{
    Open();
    EXPECT_EQ(Result(Send({0x11})), 1);
    EXPECT_EQ(LastTx(), kSyncFrame);
    EXPECT_EQ(sim_.LastCommand(), std::vector<uint8_t>{0x11});
    EXPECT_EQ(Result(Send({0x30, 0x05, 0x08, 0x00})), 1);
    EXPECT_EQ(LastTx()[1], 0x00);
    EXPECT_EQ(Result(Send({0x30, 0x05, 0x08, 0x00})), 1);
    EXPECT_EQ(LastTx()[1], 0x80);
    FlipSeq();  // 0x00 after the last reply, now 0x80 again
    EXPECT_EQ(Result(Send({0x30, 0x05, 0x08, 0x00})), 1);
    EXPECT_EQ(LastTx()[1], 0x80);
    // A SYNC always goes out with the bit set, whatever it was.
    EXPECT_EQ(Result(Send({0x11})), 1);
    // The accepted reply before this SYNC had moved the bit to 0x00, so the 0x80 seen here was set
    // by the SYNC itself and not by the toggling.
    EXPECT_EQ(LastTx()[1], 0x80);
}

// The length 10 is the reply code 0xF0 plus nine characters of text. The text is compared by count
// because nothing here relies on a terminating zero.
TEST_F(SimLink, AcceptedReplyCopiesLengthAndData)
{
    Open();
    Send({0x11});
    const VlpRecord reply = Send({0x30, 0x05, 0x44});
    ASSERT_EQ(Result(reply), 1);
    ASSERT_EQ(reply.length, 10);
    EXPECT_EQ(reply.data[0], 0xF0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data + 1), 9), "KP7 v 103");
}

// Runs the codes one after another without a SYNC in between, so a case also shows that the link
// still works after the reply before it, accepted or refused.
TEST_F(SimLink, ReplyCodesGiveTheirResults)
{
    struct Case {
        uint8_t code;
        uint16_t result;
    };
    // Accepted: 0xF0 and 0xF2..0xFB. Others give the code itself, except that codes which would read
    // as a result of their own (0, 1, 2) are moved above 0xFF.
    const Case cases[] = {{0xF0, 1},   {0xF2, 1},   {0xF3, 1},   {0xFB, 1},     {0xF1, 241},   {0xFC, 252},
                          {0xEF, 239}, {0x03, 3},   {0x00, 0x100}, {0x01, 0x101}, {0x02, 0x102}};
    Open();
    Send({0x11});
    for (const Case& c : cases) {
        sim_.InjectFault(Fault::ReplyCode, 1, CommandKind::Any, c.code);
        VlpRecord reply{};
        // A marker unlike the 0xCC fill: a byte that still reads 0x11 after the call was not
        // written by Command.
        std::memset(reply.data, 0x11, sizeof reply.data);
        const VlpRecord command = MakeCommand({0x30, 0x05, 0x08, 0x00});
        Command(&reply, &command);
        EXPECT_EQ(Result(reply), c.result) << std::hex << int(c.code);
        if (c.result == 1) {
            EXPECT_EQ(reply.length, 1);
            EXPECT_EQ(reply.data[0], c.code);
        } else {
            EXPECT_TRUE(AllFill(reply)) << std::hex << int(c.code);
            EXPECT_EQ(reply.data[200], 0x11) << "bytes 200 on are not filled";
        }
    }
}

TEST_F(SimLink, StuffedDataAndCrcBytesReachTheDeviceIntact)
{
    // The read below goes to address 0x01307F7F, offset 0x7F7F in slot A, so the card must be
    // larger than that; 0x8000 bytes are just enough to cover it.
    std::ofstream(dir_ / "card") << std::string(0x8000, 'x');
    ASSERT_TRUE(sim_.InsertCard(kp7sim::Slot::A, (dir_ / "card").string()));
    Open();
    Send({0x11});
    // A memory read whose address bytes are 0x7F: the device must see them once each.
    const VlpRecord reply = Send({0x30, 0x05, 0x15, 0x01, 0x01, 0x30, 0x7F, 0x7F});
    EXPECT_EQ(Result(reply), 1);
    EXPECT_EQ(reply.data[0], 0xF0);
    EXPECT_EQ(sim_.LastCommand(), (std::vector<uint8_t>{0x30, 0x05, 0x15, 0x01, 0x01, 0x30, 0x7F, 0x7F}));
    // The record keeps only 8 + 5 = 13 bytes although stuffing made the frame longer. Three header
    // bytes and six plain data bytes fill indexes 0 to 8, and the two doubled 0x7F take 9 to 12,
    // so the CRC is cut off.
    const auto tx = LastTx();
    ASSERT_EQ(tx.size(), 13u);  // L + 5 bytes of the stuffed frame
    EXPECT_EQ(std::vector<uint8_t>(tx.begin() + 9, tx.begin() + 13), (std::vector<uint8_t>{0x7F, 0x7F, 0x7F, 0x7F}));
}

// With 0 re-sends the command goes out once and takes 1000 to 2500 ms; with 2 it goes out three
// times and takes 3000 to 4500 ms. The SYNC is sent before the fault is set, because it needs an
// answer.
TEST_F(SimLink, SilentDeviceCostsOneTimeoutPerTransmission)
{
    Open();
    Send({0x11});
    sim_.InjectFault(Fault::NoReply, kp7sim::FaultPlan::kUntilCleared);
    for (uint8_t retries : {0, 2}) {
        SetRetries(1, retries);
        const int before = sim_.CommandsReceived();
        VlpRecord reply{};
        const long long ms = ElapsedMs([&] { reply = Send({0x30, 0x05, 0x08, 0x00}); });
        EXPECT_EQ(Result(reply), 2);
        EXPECT_TRUE(AllFill(reply));
        EXPECT_EQ(sim_.CommandsReceived() - before, retries + 1);
        EXPECT_GE(ms, 1000LL * (retries + 1));
        EXPECT_LT(ms, 1000LL * (retries + 1) + 1500);
    }
}

// Only one reply is damaged, so result 2 depends on no re-send being set: a second transmission
// would get a good reply.
TEST_F(SimLink, BadCrcReplyIsDroppedYetShownByGetLastRxPacket)
{
    Open();
    Send({0x11});
    sim_.InjectFault(Fault::BadCrc, 1);
    EXPECT_EQ(Result(Send({0x30, 0x05, 0x08, 0x00})), 2);
    VlpRecord last{};
    GetLastRxPacket(&last);
    ASSERT_EQ(last.length, 7);  // 2 data bytes + 5
    EXPECT_EQ(last.data[0], 0x7F);
    EXPECT_EQ(last.data[3], 0xF0);
    // The sequence bit did not move: the next command is answered normally.
    EXPECT_EQ(Result(Send({0x30, 0x05, 0x08, 0x00})), 1);
    GetLastRxPacket(&last);
    // The SYNC reply left the bit at 0x00. The dropped reply did not toggle it, so this command
    // used 0x00 again and its reply carries the same bit.
    EXPECT_EQ(last.data[1], 0x00);
}

// The first reply is ignored, so the wait runs its full second before the re-send goes out. That
// gives two commands at the device and at least 1000 ms, yet an accepted result.
TEST_F(SimLink, WrongSequenceReplyIsIgnoredAndTheResendIsAnswered)
{
    Open();
    Send({0x11});
    SetRetries(1, 1);
    sim_.InjectFault(Fault::WrongSequence, 1);
    const int before = sim_.CommandsReceived();
    VlpRecord reply{};
    const long long ms = ElapsedMs([&] { reply = Send({0x30, 0x05, 0x08, 0x00}); });
    EXPECT_EQ(Result(reply), 1);
    EXPECT_EQ(sim_.CommandsReceived() - before, 2);
    EXPECT_GE(ms, 1000);
}

// Three disturbed replies in a row cover both values of the sequence bit, as it toggles after the
// accepted ones.
TEST_F(SimLink, GarbageBeforeAReplyDoesNotDisturbIt)
{
    Open();
    Send({0x11});
    sim_.InjectFault(Fault::Garbage, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Result(Send({0x30, 0x05, 0x08, 0x00})), 1);
}

// Open is left out on purpose. VLPCommand then writes the result word alone and the 0x55 marker
// survives, while Command also fills the length and the first 200 data bytes.
TEST_F(SimLink, NoPortResults)
{
    VlpRecord reply;
    std::memset(&reply, 0x55, sizeof reply);
    const VlpRecord command = MakeCommand({0x11});
    VLPCommand(&reply, &command);
    EXPECT_EQ(Result(reply), 0);
    EXPECT_EQ(reply.length, 0x55);
    EXPECT_EQ(reply.data[0], 0x55);
    Command(&reply, &command);
    EXPECT_EQ(Result(reply), 0);
    EXPECT_TRUE(AllFill(reply));
    EXPECT_EQ(reply.data[200], 0x55);
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(SendString(bytes, 3), 0);
}

TEST_F(SimLink, VLPCommandWritesOnlyWhatTheOutcomeNames)
{
    Open();
    Send({0x11});
    VlpRecord reply;
    std::memset(&reply, 0x55, sizeof reply);
    sim_.InjectFault(Fault::ReplyCode, 1, CommandKind::Any, 0xF1);
    const VlpRecord command = MakeCommand({0x30, 0x05, 0x08, 0x00});
    VLPCommand(&reply, &command);
    EXPECT_EQ(Result(reply), 241);
    EXPECT_EQ(reply.length, 0x55);
    EXPECT_EQ(reply.data[0], 0x55);
    // The record is reused without clearing it: the marker in length and data is still there, so
    // byte 2 shows that only the two received bytes are copied.
    VLPCommand(&reply, &command);
    EXPECT_EQ(Result(reply), 1);
    EXPECT_EQ(reply.length, 2);
    EXPECT_EQ(reply.data[0], 0xF0);
    EXPECT_EQ(reply.data[2], 0x55);
}

// A kill set before the call limits VLPCommand to one transmission even though three re-sends are
// allowed. Command with one re-send still makes two.
TEST_F(SimLink, KillFlagStopsResendsOfVLPCommandButNotOfCommand)
{
    Open();
    Send({0x11});
    sim_.InjectFault(Fault::NoReply, kp7sim::FaultPlan::kUntilCleared);
    SetRetries(1, 3);
    VLPKillWaitTime();
    int before = sim_.CommandsReceived();
    const VlpRecord command = MakeCommand({0x30, 0x05, 0x08, 0x00});
    VlpRecord reply{};
    VLPCommand(&reply, &command);
    EXPECT_EQ(Result(reply), 2);
    EXPECT_EQ(sim_.CommandsReceived() - before, 1);
    // Command clears a kill given before it, so its re-sends run.
    SetRetries(1, 1);
    VLPKillWaitTime();
    before = sim_.CommandsReceived();
    EXPECT_EQ(Result(Send({0x30, 0x05, 0x08, 0x00})), 2);
    EXPECT_EQ(sim_.CommandsReceived() - before, 2);
}

TEST_F(SimLink, KillDuringTheWaitEndsTheTransactionAtItsDeadline)
{
    Open();
    Send({0x11});
    sim_.InjectFault(Fault::NoReply, kp7sim::FaultPlan::kUntilCleared);
    SetRetries(1, 5);
    // Send blocks this thread, so the kill has to come from another one. Keep ASSERT macros out of
    // the stretch up to join: they return from the test, and destroying a joinable std::thread
    // terminates the program.
    std::thread killer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        VLPKillWaitTime();
    });
    VlpRecord reply{};
    const long long ms = ElapsedMs([&] { reply = Send({0x30, 0x05, 0x08, 0x00}); });
    killer.join();
    EXPECT_EQ(Result(reply), 2);
    // The kill at 300 ms does not cut the running wait short; it ends at 1000 ms. Without the
    // kill, five re-sends would make it about 6 seconds.
    EXPECT_GE(ms, 1000);
    EXPECT_LT(ms, 2500);
}

TEST_F(SimLink, ALateReplyIsTakenInBetweenCommandsAndTheNextCommandGetsItsOwnReply)
{
    Open();
    Send({0x11});
    // Kept as the reference for the last comparison, where the same command must give the same
    // bytes again.
    const VlpRecord status = Send({0x30, 0x05, 0x08, 0x00});
    ASSERT_EQ(Result(status), 1);
    SetRetries(1, 0);
    sim_.SetReplyDelay(1300);
    EXPECT_EQ(Result(Send({0x30, 0x05, 0x44})), 2);  // the identity comes 300 ms after the command gave up
    sim_.SetReplyDelay(0);
    // With no command running the late reply is still taken in, and it moves the sequence bit.
    const auto identitySeen = [] {
        VlpRecord last{};
        GetLastRxPacket(&last);
        // 15 is the identity's 10 data bytes plus 5 of framing. The text starts at index 4, after
        // three header bytes and the reply code 0xF0.
        return last.length == 15 && std::memcmp(last.data + 4, "KP7 v 103", 9) == 0;
    };
    bool seen = false;
    // Polls for up to about 2 seconds, well past the 300 ms still missing, and stops as soon as
    // the frame shows up.
    for (int i = 0; i < 200 && !seen; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        seen = identitySeen();
    }
    EXPECT_TRUE(seen);
    const VlpRecord again = Send({0x30, 0x05, 0x08, 0x00});
    ASSERT_EQ(Result(again), 1);
    EXPECT_EQ(Bytes(again, again.length), Bytes(status, status.length)) << "not the late identity";
}

TEST_F(SimLink, PortClosedAndOpenedAgainFromAnotherThreadWhileACommandWaits)
{
    // The waiting command lets go of the old port at once, so it can be opened again at once; the
    // command itself still ends by its deadline, without reading from the new port.
    Open();
    Send({0x11});
    SetRetries(1, 0);
    sim_.InjectFault(Fault::NoReply, kp7sim::FaultPlan::kUntilCleared);
    int reopened = -1;
    // 200 ms puts the close and reopen inside the one-second wait of the command sent below.
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        CloseComm();
        reopened = OpenPort(kPort);
    });
    VlpRecord reply{};
    const long long ms = ElapsedMs([&] { reply = Send({0x30, 0x05, 0x08, 0x00}); });
    // The other thread writes reopened, so it may be read only after the join; -1 would mean that
    // OpenPort never stored its result.
    other.join();
    EXPECT_EQ(reopened, 1);
    EXPECT_EQ(Result(reply), 2);
    EXPECT_GE(ms, 1000);
    EXPECT_LT(ms, 2500);
    // The silence lasts until it is cleared, so without this the closing SYNC would get no answer
    // either.
    sim_.ClearFaults();
    EXPECT_EQ(Result(Send({0x11})), 1);
}

// 250 is the first length refused and 249 the last one sent. The device's count is compared once
// at the end: it must rise by 1 over all three calls, which proves that both long ones sent
// nothing.
TEST_F(SimLink, CommandOfMoreThan249BytesSendsNothing)
{
    Open();
    Send({0x11});
    VlpRecord command{};
    command.length = 250;
    VlpRecord reply{};
    const int before = sim_.CommandsReceived();
    for (auto call : {Command, VLPCommand}) {
        call(&reply, &command);
        EXPECT_EQ(Result(reply), VLP_RESULT_TOO_LONG);
    }
    command.length = 249;
    EXPECT_EQ(Result(*Command(&reply, &command)), 1);  // unknown command, answered 0xF2
    EXPECT_EQ(reply.data[0], 0xF2);
    EXPECT_EQ(sim_.CommandsReceived() - before, 1);
}

// The mask 0x7F takes the sequence bit off. Of the override 0x105 only the low seven bits reach
// the frame, giving 5, while the getter returns the full value; after -1 it reads 0.
TEST_F(SimLink, AddressOverrideReplacesTheRecordsAddress)
{
    Open();
    Send({0x11});
    const VlpRecord command = MakeCommand({0x30, 0x05, 0x08, 0x00}, 3);
    VlpRecord reply{};
    Command(&reply, &command);
    EXPECT_EQ(LastTx()[1] & 0x7F, 3);
    EXPECT_EQ(SetDownloadVLPAddress(0x105), 1);
    EXPECT_EQ(GetDownloadVLPAddress(), 0x105);
    Command(&reply, &command);
    EXPECT_EQ(LastTx()[1] & 0x7F, 5);
    SetDownloadVLPAddress(-1);
    EXPECT_EQ(GetDownloadVLPAddress(), 0);
}

TEST_F(SimLink, SendStringWritesBytesUnchanged)
{
    Open();
    // Larger than the 262 passed as the count, so the buffer would cover even the full count.
    uint8_t bytes[300] = {};
    std::copy(kSyncFrame.begin(), kSyncFrame.end(), bytes);
    // The count is read as 8 bits: 256 + 6 sends the 6 bytes of a SYNC frame and nothing else.
    EXPECT_EQ(SendString(bytes, 256 + 6), 1);
    // SendString does not wait for the device, so the test polls for up to about a second until
    // the SYNC has been counted.
    for (int i = 0; i < 100 && sim_.CommandsReceived(CommandKind::Sync) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sim_.CommandsReceived(CommandKind::Sync), 1);
    EXPECT_EQ(sim_.CommandsReceived(), 1);
}
