// Opening, closing and line settings of the port, over ptys served by simulated programmers.
#include "sim_fixture.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

using namespace linktest;

namespace {

// Two programmers, COM7 and COM8, so a test can see which one a command reached.
class TwoPorts : public SimLink {
protected:
    void SetUp() override
    {
        SimLink::SetUp();
        ASSERT_TRUE(second_.Start());
        std::ofstream(dir_ / "ports") << "COM7 " << sim_.SlavePath() << " cdc_acm\n"
                                      << "COM8 " << second_.SlavePath() << " cdc_acm\n";
    }
    void TearDown() override
    {
        SimLink::TearDown();
        second_.Stop();
    }
    // Which programmer answers a SYNC now: 7, 8, or 0 for none.
    int Answering()
    {
        const int first = sim_.CommandsReceived();
        const int other = second_.CommandsReceived();
        if (Result(Send({0x11})) != 1)
            return 0;
        return sim_.CommandsReceived() > first ? 7 : second_.CommandsReceived() > other ? 8 : -1;
    }

    kp7sim::Simulator second_;
};

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

TEST_F(TwoPorts, WithCloseModeOffAnOpenPortStaysUntilCloseComm)
{
    EXPECT_EQ(OpenPort(7), 1);
    EXPECT_EQ(OpenPort(7), 1);
    EXPECT_EQ(OpenPort(8), 1);  // refused quietly: the first port stays
    EXPECT_EQ(Answering(), 7);
    EXPECT_EQ(CloseComm(), 1);
    EXPECT_EQ(Answering(), 0);
    EXPECT_EQ(OpenPort(8), 1);
    EXPECT_EQ(Answering(), 8);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TwoPorts, WithCloseModeOnCloseCommKeepsThePortAndOpenPortSwitches)
{
    EXPECT_EQ(SetCloseMode(1), 1);
    EXPECT_EQ(OpenPort(7), 1);
    EXPECT_EQ(CloseComm(), 1);
    EXPECT_EQ(Answering(), 7);
    EXPECT_EQ(OpenPort(8), 1);
    EXPECT_EQ(Answering(), 8);
    // Close mode is 16 bits wide: 0x10000 turns it off.
    SetCloseMode(0x10000);
    CloseComm();
    EXPECT_EQ(Answering(), 0);
}

TEST_F(SimLink, PortNumbersOutsideTheTableAreRefused)
{
    EXPECT_EQ(OpenPort(0), 1);  // "the open port" is none: nothing to do
    EXPECT_EQ(Result(Send({0x11})), 0);
    for (int port : {255, -1, 0x8000, 1000})
        EXPECT_EQ(OpenPort(port), 0) << port;
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(OpenPort(0x10000 + kPort), 1);  // read as 16 bits
    EXPECT_EQ(Result(Send({0x11})), 1);
}

TEST_F(SimLink, MissingPortCostsSixAttemptsAndNamesTheDevice)
{
    struct Case {
        int port;
        const char* caption;
    };
    for (const Case& c : {Case{9, "COM9"}, Case{10, "\\\\.\\COM10"}}) {
        Messages().clear();
        int32_t result = -1;
        const long long ms = ElapsedMs([&] { result = OpenPort(c.port); });
        EXPECT_EQ(result, 0);
        EXPECT_GE(ms, 580);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].text, "Unable To open this port");
        EXPECT_EQ(Messages()[0].caption, c.caption);
        EXPECT_EQ(Messages()[0].icon, 1);
    }
}

TEST_F(SimLink, OpenPortLooksThePortUpAgainAtEveryAttempt)
{
    // The programmer turns up while OpenPort is still trying (a replug, the re-open after a loader):
    // the port map names it only from then on.
    const std::filesystem::path map = dir_ / "ports";
    const auto writeMap = [&](const std::string& line) { std::ofstream(map) << line << '\n'; };
    struct Case {
        const char* name;
        std::function<void()> before;  // the map while OpenPort starts
        std::function<void()> appear;  // what makes the programmer show up
    };
    const Case cases[] = {
        {"no map file yet", [&] { std::filesystem::remove(map); },
         [&] { ASSERT_TRUE(sim_.WritePortMap(map.string(), kPort)); }},
        {"map names other ports only", [&] { writeMap("COM8 " + sim_.SlavePath() + " cdc_acm"); },
         [&] { ASSERT_TRUE(sim_.WritePortMap(map.string(), kPort)); }},
        {"map points nowhere until a replug", [&] { writeMap("COM7 " + (dir_ / "gone").string() + " cdc_acm"); },
         [&] { ASSERT_TRUE(sim_.Replug()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        int32_t opened = -1;
        std::thread opener([&] { opened = OpenPort(kPort); });
        // Well inside the six attempts, 100 ms apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        c.appear();
        opener.join();
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(Result(Send({0x11})), 1);
        CloseComm();
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SimLink, CloseCommEndsTheReceiveThreadAndLeavesNoDescriptorBehind)
{
    const auto count = [](const char* dir) {
        const auto entries = std::filesystem::directory_iterator(dir);
        return std::distance(std::filesystem::begin(entries), std::filesystem::end(entries));
    };
    // An ended thread leaves the task list a moment after it has been joined.
    const auto settlesAt = [&](const char* dir, long expected) {
        for (int i = 0; i < 100 && count(dir) != expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return count(dir);
    };
    // The receive thread's wake-up descriptor is made at the first open and kept for good.
    Open();
    CloseComm();
    const long threads = count("/proc/self/task");
    const long descriptors = count("/proc/self/fd");
    sim_.InjectFault(kp7sim::Fault::Garbage, kp7sim::FaultPlan::kUntilCleared);  // more bytes than replies
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        Open();
        EXPECT_EQ(count("/proc/self/task"), threads + 1);
        EXPECT_EQ(Result(Send({0x11})), 1);
        CloseComm();
        EXPECT_EQ(settlesAt("/proc/self/task", threads), threads);
        EXPECT_EQ(settlesAt("/proc/self/fd", descriptors), descriptors);
    }
}

TEST_F(SimLink, MessageModeOnlyForPositiveValues)
{
    for (int mode : {1, 0, -5, 7}) {
        Messages().clear();
        SetMessageMode(mode);
        SetDTR(1);  // no port: fails with two messages
        EXPECT_EQ(Messages().size(), mode > 0 ? 2u : 0u) << mode;
    }
}

TEST_F(SimLink, WithoutACallbackMessagesGoToStandardError)
{
    SetMessageCallback(nullptr);
    ::testing::internal::CaptureStderr();
    SetDTR(1);  // no port: fails with two messages
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "SetupComm: Error setting new comms params\nSet Comms: Failed setting DTR parameters\n");
}

TEST_F(SimLink, SetBaudAppliesOnTheOpenPortAndClosesItOnFailure)
{
    Open();
    EXPECT_EQ(SetBaud(28800), 0);
    EXPECT_EQ(GetBaud(), 28800);
    EXPECT_EQ(SetFastBaud(38400), 0);
    EXPECT_EQ(GetBaud(), 38400);
    EXPECT_EQ(Result(Send({0x11})), 1);
    EXPECT_TRUE(Messages().empty());
    // A rate the driver refuses closes the port and clears close mode.
    SetCloseMode(1);
    EXPECT_EQ(SetBaud(-9600), 0);
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0].text, "Error setting new comms params");
    EXPECT_EQ(Messages()[0].caption, "SetupComm");
    EXPECT_EQ(Messages()[0].icon, 1);
    EXPECT_EQ(Messages()[1].text, "Failed setting comms parameters");
    EXPECT_EQ(Messages()[1].caption, "Set Comms");
    EXPECT_EQ(Messages()[1].icon, 0);
    EXPECT_EQ(Result(Send({0x11})), 0);
    SetBaud(9600);
    Open();  // close mode was cleared, so this is a fresh open of the same number
    EXPECT_EQ(Result(Send({0x11})), 1);
}

TEST_F(SimLink, SetDtr)
{
    EXPECT_EQ(SetDTR(1), 0);  // no port: the line settings cannot be applied
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[1].text, "Failed setting DTR parameters");
    EXPECT_EQ(Messages()[1].caption, "Set Comms");
    Messages().clear();
    Open();
    EXPECT_EQ(SetDTR(2), 0);  // refused, nothing done
    EXPECT_EQ(SetDTR(-1), 1);
    EXPECT_EQ(SetDTR(0), 1);  // a pty has no modem lines; that is not a failure
    EXPECT_EQ(SetDTR(1), 1);
    EXPECT_EQ(Result(Send({0x11})), 1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SimLink, HungUpDeviceEndsCommandsByTimeoutWithoutBusyWaiting)
{
    Open();
    EXPECT_EQ(Result(Send({0x11})), 1);
    sim_.HangUp();
    const double cpuBefore = CpuSeconds();
    EXPECT_EQ(Result(Send({0x11})), 2);
    // A receive thread spinning on the hang-up would burn about a second here.
    EXPECT_LT(CpuSeconds() - cpuBefore, 0.5);
    const long long ms = ElapsedMs([] { CloseComm(); });
    EXPECT_LT(ms, 500);
    ASSERT_TRUE(sim_.Replug());
    Open();
    EXPECT_EQ(Result(Send({0x11})), 1);
}

TEST(LinkSettings, ExportsReturnTheirFixedResults)
{
    uint8_t version = 0, revision = 0;
    EXPECT_EQ(GetVLPDLLVersion(&version, &revision), 1);
    EXPECT_EQ(version, 3);
    EXPECT_EQ(revision, 27);
    EXPECT_EQ(SetMessageMode(7), 1);
    EXPECT_EQ(SetDownSpeedFlag(0), 1);
    EXPECT_EQ(SetDownloadOptionFlag(0x101), 1);
    const uint8_t retries[2] = {3, 0};
    EXPECT_EQ(SetRetryParameters(retries), 0);
    EXPECT_EQ(FlipSeq(), 1);
    EXPECT_EQ(FlipSeq(), 1);
    EXPECT_EQ(CloseComm(), 1);
}
