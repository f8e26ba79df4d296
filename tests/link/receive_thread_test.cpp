// The receive thread on its own over a pty, with the receive hooks played by the test: every byte it
// hands on is recorded with the thread that handed it, and a byte can run an action on the receive
// thread itself, as a port released (and perhaps opened again) by code that runs there would.
#include "vlplink/link_hooks.h"
#include "vlplink/receive_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Handed {
    std::string bytes;
    std::vector<pid_t> threads;  // the thread that handed on each byte
};

std::mutex handedMutex;
Handed handed;
// Run on the receive thread after each byte is recorded; set only while no receive thread runs.
std::function<void(uint8_t)> onByte;

Handed Seen()
{
    std::lock_guard lock(handedMutex);
    return handed;
}

// Waits up to a second for cond.
template <typename Cond>
bool Eventually(Cond cond)
{
    for (int i = 0; i < 100; ++i) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cond();
}

bool Ended(pid_t thread) { return !std::filesystem::exists("/proc/self/task/" + std::to_string(thread)); }

// A pty: the test writes to the master as the device, the thread reads the slave as its port.
struct Pty {
    int master = -1;
    int slave = -1;
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return;
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios t{};
        if (slave >= 0 && ::tcgetattr(slave, &t) == 0) {
            ::cfmakeraw(&t);
            t.c_cc[VMIN] = 0;
            t.c_cc[VTIME] = 0;
            ::tcsetattr(slave, TCSANOW, &t);
        }
    }
    ~Pty()
    {
        CloseSlave();
        if (master >= 0)
            ::close(master);
    }
    void CloseSlave()
    {
        if (slave >= 0)
            ::close(slave);
        slave = -1;
    }
    bool Send(const std::string& bytes) const
    {
        return ::write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
};

class ReceiveThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        handed = {};
        onByte = nullptr;
        ASSERT_GE(first_.slave, 0);
    }
    void TearDown() override
    {
        thread_.Stop();
        onByte = nullptr;
    }

    vlp::ReceiveThread thread_;
    Pty first_;
};

} // namespace

namespace vlp {

ReceiveMode CurrentReceiveMode() { return ReceiveMode::Packet; }
void BulkStore(uint8_t) {}
bool VerifyCanTake() { return true; }
void VerifyPut(uint8_t) {}
void NotifyWaiters() {}

void FeedReceiver(uint8_t byte)
{
    {
        std::lock_guard lock(handedMutex);
        handed.bytes.push_back(static_cast<char>(byte));
        handed.threads.push_back(::gettid());
    }
    if (onByte)
        onByte(byte);
}

} // namespace vlp

TEST_F(ReceiveThreadTest, AfterStopTheThreadIsGoneAndItsPortUntouched)
{
    ASSERT_TRUE(thread_.Start(first_.slave));
    ASSERT_TRUE(first_.Send("abc"));
    ASSERT_TRUE(Eventually([] { return Seen().bytes == "abc"; })) << Seen().bytes;
    const pid_t receiver = Seen().threads.front();
    EXPECT_FALSE(Ended(receiver));
    EXPECT_TRUE(thread_.Stop());
    EXPECT_TRUE(Eventually([&] { return Ended(receiver); })) << "joined by Stop";
    ASSERT_TRUE(first_.Send("def"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Seen().bytes, "abc");
    EXPECT_TRUE(thread_.Stop()) << "a second stop has nothing to do";
}

TEST_F(ReceiveThreadTest, StoppedFromItsOwnDispatchItEndsWithoutJoiningItself)
{
    // What is left of the batch after the byte that stopped the thread belongs to a released port.
    onByte = [this](uint8_t byte) {
        if (byte == 'S')
            thread_.Stop();
    };
    ASSERT_TRUE(thread_.Start(first_.slave));
    ASSERT_TRUE(first_.Send("xSy"));
    ASSERT_TRUE(Eventually([] { return Seen().bytes.size() >= 2; }));
    EXPECT_TRUE(Eventually([] { return Ended(Seen().threads.front()); }));
    EXPECT_EQ(Seen().bytes, "xS");
    ASSERT_TRUE(first_.Send("z"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Seen().bytes, "xS");
}

TEST_F(ReceiveThreadTest, StoppedAndStartedAgainFromItsOwnDispatchOneThreadServesTheNewPort)
{
    // Port released and a new one opened from the receive thread: the old thread must end and exactly
    // one new thread must read the new port.
    Pty second;
    ASSERT_GE(second.slave, 0);
    onByte = [&](uint8_t byte) {
        if (byte != 'R')
            return;
        thread_.Stop();
        first_.CloseSlave();
        thread_.Start(second.slave);
    };
    ASSERT_TRUE(thread_.Start(first_.slave));
    ASSERT_TRUE(first_.Send("aR"));
    const std::string burst = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (char c : burst)
        ASSERT_TRUE(second.Send(std::string(1, c)));
    ASSERT_TRUE(Eventually([&] { return Seen().bytes == "aR" + burst; })) << Seen().bytes;
    const Handed seen = Seen();
    const pid_t old = seen.threads[1];
    const std::set<pid_t> servers(seen.threads.begin() + 2, seen.threads.end());
    ASSERT_EQ(servers.size(), 1u) << "one thread reads the new port";
    EXPECT_NE(*servers.begin(), old);
    EXPECT_TRUE(Eventually([&] { return Ended(old); }));
    EXPECT_TRUE(thread_.Stop());
    EXPECT_TRUE(Eventually([&] { return Ended(*servers.begin()); }));
}
