// The receive thread on its own over a pty, with the receive hooks played by the test: every byte it
// hands on is recorded with the thread that handed it, and a byte can run an action on the receive
// thread itself, as a port released (and perhaps opened again) by code that runs there would.
#include "vlplink/link_hooks.h"
#include "vlplink/receive_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/ioctl.h>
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
std::atomic<vlp::ReceiveMode> receiveMode{vlp::ReceiveMode::Packet};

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
        receiveMode = vlp::ReceiveMode::Packet;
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

ReceiveMode CurrentReceiveMode() { return receiveMode.load(); }
bool VerifyCanTake() { return true; }
void VerifyPut(uint8_t) {}
void NotifyWaiters() {}

void FeedReceiver(uint8_t byte);
void BulkStore(uint8_t byte) { FeedReceiver(byte); }  // recorded alike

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

TEST_F(ReceiveThreadTest, ABorrowerHandsOnWhatComesDuringItsLoanAndTheThreadTakesTheReadingBack)
{
    ASSERT_TRUE(thread_.Start(first_.slave));
    const pid_t me = ::gettid();
    ASSERT_TRUE(thread_.Borrow());
    ASSERT_TRUE(first_.Send("ab"));
    for (int i = 0; i < 20 && Seen().bytes.size() < 2; ++i)
        ASSERT_TRUE(thread_.ReceiveBorrowed(100));
    ASSERT_EQ(Seen().bytes, "ab");
    EXPECT_EQ(Seen().threads, (std::vector<pid_t>{me, me}));
    thread_.GiveBack();
    // Nobody borrows now: the thread reads again after a quiet spell.
    ASSERT_TRUE(first_.Send("c"));
    ASSERT_TRUE(Eventually([] { return Seen().bytes == "abc"; })) << Seen().bytes;
    EXPECT_NE(Seen().threads.back(), me);
    EXPECT_FALSE(thread_.ReceiveBorrowed(0)) << "no loan";
}

TEST_F(ReceiveThreadTest, BorrowFirstHandsOnWhatIsAlreadyWaiting)
{
    // Bytes that came between two loans count before the next transaction sends anything.
    ASSERT_TRUE(thread_.Start(first_.slave));
    ASSERT_TRUE(thread_.Borrow());
    ASSERT_TRUE(first_.Send("xy"));
    ASSERT_TRUE(Eventually([this] {
        int waiting = 0;
        return ::ioctl(first_.slave, FIONREAD, &waiting) == 0 && waiting == 2;
    }));
    thread_.GiveBack();
    ASSERT_TRUE(thread_.Borrow());
    EXPECT_EQ(Seen().bytes, "xy");
    thread_.GiveBack();
}

TEST_F(ReceiveThreadTest, NoLoanOutsidePacketModeOrWithoutAThread)
{
    EXPECT_FALSE(thread_.Borrow()) << "not started";
    ASSERT_TRUE(thread_.Start(first_.slave));
    for (vlp::ReceiveMode mode : {vlp::ReceiveMode::Bulk, vlp::ReceiveMode::Verify}) {
        receiveMode = mode;
        EXPECT_FALSE(thread_.Borrow());
    }
    // Leaving packet mode after a loan: the thread takes the reading back at its wake-up, at once.
    receiveMode = vlp::ReceiveMode::Packet;
    ASSERT_TRUE(thread_.Borrow());
    thread_.GiveBack();
    receiveMode = vlp::ReceiveMode::Bulk;
    thread_.Wake();
    ASSERT_TRUE(first_.Send("b"));
    ASSERT_TRUE(Eventually([] { return Seen().bytes == "b"; }));
    EXPECT_NE(Seen().threads.back(), ::gettid());
}

TEST_F(ReceiveThreadTest, AStopFromAnotherThreadEndsABorrowedWaitAtOnce)
{
    ASSERT_TRUE(thread_.Start(first_.slave));
    ASSERT_TRUE(thread_.Borrow());
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        thread_.Stop();
    });
    const auto start = std::chrono::steady_clock::now();
    bool going = true;
    while (going && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        going = thread_.ReceiveBorrowed(5000);
    const auto waited = std::chrono::steady_clock::now() - start;
    stopper.join();
    EXPECT_FALSE(going);
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
    ASSERT_TRUE(first_.Send("z"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(thread_.ReceiveBorrowed(10));
    EXPECT_EQ(Seen().bytes, "");
    thread_.GiveBack();
}
