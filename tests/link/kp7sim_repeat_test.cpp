// The simulated programmer and a command the host sends again because the reply did not reach it: the
// frame carries the same sequence bit and bytes as the one before, and is answered again without being
// acted on twice. A card write that lost the reply to a block must still put each block once, in its place.
#include "support/kp7_sim.h"
#include "vlplink/codec/frame.h"
#include "vlplink/protocol.h"
#include "vlplink/vlplink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <poll.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using kp7sim::CommandKind;

class SimRepeat : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(kp7_.Start(&why)) << why;
        ASSERT_TRUE(kp7_.Insert(kp7sim::Slot::A, {}, "card", &why)) << why;
        ASSERT_EQ(OpenPort(cw::test::Kp7Sim::kPort), 1);
        const uint8_t retries[2] = {1, 2};
        SetRetryParameters(retries);
    }
    void TearDown() override
    {
        CloseComm();
        kp7_.Stop();
    }

    uint8_t Send(const std::vector<uint8_t>& data)
    {
        VlpRecord command{};
        command.length = static_cast<uint8_t>(data.size());
        std::copy(data.begin(), data.end(), command.data);
        VlpRecord reply{};
        Command(&reply, &command);
        EXPECT_EQ(reply.address[0] | reply.address[1] << 8, VLP_RESULT_REPLY);
        return reply.data[0];
    }

    cw::test::Kp7Sim kp7_;
    kp7sim::Simulator& sim_ = kp7_.sim;
};

TEST_F(SimRepeat, ALostReplyIsAnsweredAgainWithoutActingTwice)
{
    const std::vector<uint8_t> first(128, 0x11), second(128, 0x22);
    std::vector<uint8_t> header(128, 0);
    header[0] = 3; // blocks
    header[17] = 2; // slot A
    EXPECT_EQ(Send({0x11}), kp7sim::kReplyOk);
    const auto program = vlp::protocol::Program(vlp::protocol::kProgramCard);
    EXPECT_EQ(Send({program.begin(), program.end()}), kp7sim::kReplyOk);
    sim_.InjectFault(kp7sim::Fault::NoReply, 1, CommandKind::Header);
    EXPECT_EQ(Send(header), kp7sim::kReplyOk);
    EXPECT_EQ(Send(first), kp7sim::kReplyOk);
    sim_.InjectFault(kp7sim::Fault::NoReply, 1, CommandKind::Block);
    EXPECT_EQ(Send(second), kp7sim::kReplyOk);
    // The same bytes again, now as the next block (the sequence bit moved on): written again.
    EXPECT_EQ(Send(second), kp7sim::kReplyOk);
    EXPECT_EQ(sim_.CommandsReceived(CommandKind::Header), 2);
    EXPECT_EQ(sim_.CommandsReceived(CommandKind::Block), 4);

    std::vector<uint8_t> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    expected.insert(expected.end(), second.begin(), second.end());
    expected.resize(4 * 128, 0xFF);
    EXPECT_EQ(sim_.ReadMemory(kp7sim::kSlotABase, 4 * 128), expected) << "each block once, in its place";
}

// A programmer that answers every command 3 s late, handed a backlog of commands: it takes them all in
// at once (nothing sleeps while holding the simulator), still answers its controls, and stops at once
// rather than after the backlog's minutes. The bounds below are reached only by a simulator that hangs.
TEST_F(SimRepeat, ABacklogUnderDelayNeverHoldsUpControlsOrTheStop)
{
    CloseComm();
    sim_.SetReplyDelay(3000);
    const int fd = ::open(sim_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    const uint8_t sync = 0x11;
    std::vector<uint8_t> backlog;
    for (int i = 0; i < 20; ++i) {
        const std::vector<uint8_t> frame = vlp::BuildFrame(static_cast<uint8_t>(i % 2 ? 0x80 : 0), &sync, 1);
        backlog.insert(backlog.end(), frame.begin(), frame.end());
    }
    ASSERT_EQ(::write(fd, backlog.data(), backlog.size()), static_cast<ssize_t>(backlog.size()));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sim_.CommandsReceived() < 20 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sim_.CommandsReceived(), 20) << "the backlog was not taken in while replies wait";
    auto control = std::async(std::launch::async, [this] { return sim_.Control("delay 0"); });
    ASSERT_EQ(control.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto stop = std::async(std::launch::async, [this] { sim_.Stop(); });
    EXPECT_EQ(stop.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    stop.wait();
    ::close(fd);
}

// The bytes the host reads from fd until it has count of them or limitMs passed.
std::vector<uint8_t> ReadHost(int fd, size_t count, int limitMs)
{
    std::vector<uint8_t> got;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    uint8_t buffer[4096];
    while (got.size() < count && std::chrono::steady_clock::now() < giveUp) {
        pollfd in{fd, POLLIN, 0};
        if (::poll(&in, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - got.size()));
        if (n > 0)
            got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

// A host that stops reading while the programmer has a long answer for it (a bulk read it gave up on):
// the pty fills up, yet the programmer answers its controls and stops at once instead of sitting in a
// write until somebody reads; what did not fit goes out, in order, once the host reads again. A hanging
// simulator is let go by reading the pty, so the test fails rather than hangs.
TEST_F(SimRepeat, AHostThatStopsReadingNeverHoldsUpControlsOrTheStop)
{
    CloseComm();
    std::vector<uint8_t> answer(256 * 1024);
    for (size_t i = 0; i < answer.size(); ++i)
        answer[i] = static_cast<uint8_t>(i % 251);
    sim_.SetCommandHandler([&answer](kp7sim::Simulator& sim, const uint8_t* data, size_t length) {
        if (length != 1 || data[0] != 0x42)
            return false;
        sim.WriteRaw(answer.data(), answer.size());
        return true;
    });
    const int fd = ::open(sim_.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // Waits up to 5 s for work on the simulator; past that it fails and reads the pty until the work ends.
    auto finishes = [fd, &answer](std::future<void>& work, const char* what) {
        if (work.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
            return;
        ADD_FAILURE() << what << " waited for the host to read";
        while (work.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            ReadHost(fd, answer.size(), 100);
    };
    const uint8_t ask = 0x42;
    int asked = 0;
    auto askAndWait = [&] {
        const std::vector<uint8_t> frame = vlp::BuildFrame(asked++ % 2 ? 0x80 : 0, &ask, 1);  // the next sequence bit
        const int before = sim_.CommandsReceived(CommandKind::Other);
        ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        auto received = std::async(std::launch::async, [&] {
            while (sim_.CommandsReceived(CommandKind::Other) == before && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        finishes(received, "the command count");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the answer is being written
    };

    askAndWait();
    auto control = std::async(std::launch::async, [this] { sim_.Control("status"); });
    finishes(control, "a control");
    const std::vector<uint8_t> got = ReadHost(fd, answer.size(), 10000);
    EXPECT_TRUE(got == answer) << "read " << got.size() << " of " << answer.size() << " bytes, or out of order";

    askAndWait();
    auto stop = std::async(std::launch::async, [this] { sim_.Stop(); });
    finishes(stop, "the stop");
    ::close(fd);
}

} // namespace
