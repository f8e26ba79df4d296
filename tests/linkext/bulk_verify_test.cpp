// GetBulkData and verify mode over a pty against the simulated programmer.
#include "download_target.h"
#include "link/sim_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

namespace {

using linktest::ElapsedMs;
using linktest::SimLink;

class BulkRead : public SimLink {
protected:
    void SetUp() override
    {
        SimLink::SetUp();
        card_.resize(0x2000);
        for (size_t i = 0; i < card_.size(); ++i)
            card_[i] = static_cast<uint8_t>(i * 7 + 3);
        const auto path = dir_ / "card.bin";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(card_.data()), card_.size());
        ASSERT_TRUE(sim_.InsertCard(kp7sim::Slot::A, path.string()));
    }

    std::vector<uint8_t> card_;
};

TEST_F(BulkRead, AllBytesOrNothing)
{
    kp7sim::DownloadTarget device(sim_);
    std::vector<uint8_t> buffer(1025 + 16, 0xEE);
    ASSERT_EQ(GetBulkData(kPort, kp7sim::kSlotABase + 0x100, 1024, buffer.data()), 1);
    EXPECT_EQ(buffer[0], 0xF0);
    EXPECT_TRUE(std::equal(buffer.begin() + 1, buffer.begin() + 1025, card_.begin() + 0x100));
    EXPECT_EQ(buffer[1025], 0xEE) << "nothing past length + 1";

    // 1024 bytes are not enough for 1024 asked: the status byte counts too.
    kp7sim::DownloadBehaviour shortAnswer;
    shortAnswer.bulkShortBy = 1;
    device.SetBehaviour(shortAnswer);
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    const long long ms = ElapsedMs([&] { EXPECT_EQ(GetBulkData(kPort, kp7sim::kSlotABase, 1024, buffer.data()), 0); });
    EXPECT_GE(ms, 1900) << "the 2000 ms window";
    EXPECT_TRUE(std::equal(buffer.begin() + 1, buffer.begin() + 1024, card_.begin())) << "what arrived stays";
    EXPECT_EQ(buffer[1024], 0xEE);
}

TEST_F(BulkRead, SevenFInAddressAndLengthGoesOutDoubled)
{
    kp7sim::DownloadTarget device(sim_);
    std::vector<uint8_t> buffer(0x80);
    ASSERT_EQ(GetBulkData(kPort, kp7sim::kSlotABase + 0x7F, 0x7F, buffer.data()), 1);
    EXPECT_TRUE(std::equal(buffer.begin() + 1, buffer.end(), card_.begin() + 0x7F));
    const auto commands = device.Seen().commands;
    ASSERT_EQ(commands.size(), 1u);
    const std::vector<uint8_t> expected{0x30, 0x05, 0x78, 0x7F, 0x00, 0x30, 0x01, 0x7F, 0x00, 0x00, 0x00};
    EXPECT_EQ(commands[0], expected) << "the device de-stuffs the request back to these bytes";
}

TEST_F(BulkRead, SettingsAfterwardsAndThePortClosed)
{
    kp7sim::DownloadTarget device(sim_);
    linktest::SetRetries(3, 0);
    SetDownloadVLPAddress(5);
    SetCloseMode(1);  // closed all the same
    std::vector<uint8_t> buffer(17);
    ASSERT_EQ(GetBulkData(kPort, kp7sim::kSlotABase, 16, buffer.data()), 1);
    EXPECT_EQ(GetDownloadVLPAddress(), 0);
    EXPECT_TRUE(PortReleased());

    // Timeout 1 s and 2 re-sends: three SYNCs to a silent device in about 3 s, not 9.
    SetCloseMode(0);
    Open();
    const int before = sim_.CommandsReceived();
    sim_.InjectFault(kp7sim::Fault::NoReply, 3);
    const long long ms = ElapsedMs([&] { EXPECT_EQ(Send({0x11}).address[0], VLP_RESULT_NO_REPLY); });
    EXPECT_EQ(sim_.CommandsReceived() - before, 3);
    EXPECT_LT(ms, 6000);
}

TEST_F(BulkRead, FailuresLeaveThePortClosed)
{
    std::vector<uint8_t> buffer(2);
    EXPECT_EQ(GetBulkData(99, 0, 1, buffer.data()), 0x100004) << "no such port";
    sim_.InjectFault(kp7sim::Fault::ReplyCode, 1, kp7sim::CommandKind::Sync, 0xF3);
    EXPECT_EQ(GetBulkData(kPort, 0, 1, buffer.data()), 0x100005);
    EXPECT_TRUE(PortReleased());
}

using VerifyMode = SimLink;

TEST_F(VerifyMode, ReceivedByteIsHandedOverAndReleasedAfterwards)
{
    Open();
    SetVerifyMode(1);
    const uint8_t sent[] = {0xC3, 0x0D, 0x41};
    sim_.WriteRaw(sent, sizeof sent);
    uint8_t buffer[256];
    uint8_t count = 0;
    const uint8_t pattern[] = {0xC3};
    const uint8_t tooLong[] = {0xC3, 0x0D, 0x41, 0x00};  // never searched, so nothing is cleared
    for (int i = 0; i < 200 && count == 0; ++i) {
        CheckVerify(tooLong, sizeof tooLong, buffer, &count);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Only the first byte gets through while nobody empties the handover word.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(CheckVerify(pattern, 1, buffer, &count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(buffer[0], 0xC3);

    // Verify mode off: nothing found, content still copied; the held bytes go to the packet receiver,
    // which drops them as noise, and commands work again.
    SetVerifyMode(0);
    EXPECT_EQ(CheckVerify(pattern, 1, buffer, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Send({0x11}).address[0], VLP_RESULT_REPLY);
}

} // namespace
