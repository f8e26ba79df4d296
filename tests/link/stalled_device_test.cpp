// A programmer whose firmware hung while it stays on USB: it reads nothing more, the pty's queue fills
// up, and every write to it has to give up by the deadline of its own call instead of blocking.
#include "sim_fixture.h"

#include <thread>

using namespace linktest;

namespace {

class StalledDevice : public SimLink {
protected:
    void SetUp() override
    {
        SimLink::SetUp();
        Open();
        ASSERT_EQ(Result(Send({0x11})), 1);
        sim_.SetStalled(true);
    }
    void TearDown() override
    {
        sim_.SetStalled(false);
        SimLink::TearDown();
    }

    // Runs fn; a call still blocked after limitMs fails the test and is set free by letting the device
    // read again.
    bool EndsWithin(long long limitMs, const std::function<void()>& fn)
    {
        return FinishesWithin(limitMs, fn, [this] { sim_.SetStalled(false); });
    }

    struct Filled {
        bool ended = false;  // false: a write blocked
        int accepted = 0;    // writes of 255 bytes that went into the queue
        bool refused = false;
        long long refusedMs = 0;  // how long the refused write waited for room
    };

    // SendString until a write finds no room; bytes without 0x7F, so the device sees no frame in them.
    Filled FillQueue()
    {
        const uint8_t bytes[255] = {};
        Filled filled;
        filled.ended = EndsWithin(20000, [&] {
            while (!filled.refused && filled.accepted < 1000) {
                int32_t written = 0;
                const long long ms = ElapsedMs([&] { written = SendString(bytes, sizeof bytes); });
                if (written == 1) {
                    ++filled.accepted;
                } else {
                    filled.refused = true;
                    filled.refusedMs = ms;
                }
            }
        });
        return filled;
    }
};

} // namespace

TEST_F(StalledDevice, SendStringGivesUpAfterOneReplyTimeoutWithoutRoom)
{
    const Filled filled = FillQueue();
    ASSERT_TRUE(filled.ended) << "SendString blocked on a full queue";
    EXPECT_TRUE(filled.refused);
    EXPECT_GT(filled.accepted, 4) << "a pty holds several KB before it is full";
    EXPECT_GE(filled.refusedMs, 900);
    EXPECT_LT(filled.refusedMs, 2500);
}

TEST_F(StalledDevice, CommandsEndWithNoReplyByTheirDeadlines)
{
    ASSERT_TRUE(FillQueue().ended);
    // Every send waits for room only until the deadline of its wait, so a transaction still ends after
    // (N + 1) timeouts at most, and VLPKillWaitTime ends it at the deadline it is in.
    struct Case {
        const char* name;
        uint8_t retries;
        int killAfterMs;  // negative: no kill
        long long minMs;
        long long maxMs;
    };
    const Case cases[] = {
        {"one re-send", 1, -1, 1900, 3500},
        {"killed during the first send", 5, 300, 900, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRetries(1, c.retries);
        VlpRecord reply{};
        long long ms = 0;
        std::thread killer([&c] {
            if (c.killAfterMs < 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.killAfterMs));
            VLPKillWaitTime();
        });
        const bool ended = EndsWithin(15000, [&] { ms = ElapsedMs([&] { reply = Send({0x30, 0x05, 0x08, 0x00}); }); });
        killer.join();
        ASSERT_TRUE(ended) << "Command blocked on a full queue";
        EXPECT_EQ(Result(reply), VLP_RESULT_NO_REPLY);
        EXPECT_EQ(reply.length, 0xCC);
        EXPECT_GE(ms, c.minMs);
        EXPECT_LE(ms, c.maxMs);
    }
    // Reading again, the device works through its backlog (answering the stale frames in it); after
    // that the link is as good as before.
    sim_.SetStalled(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    SetRetries(1, 1);
    EXPECT_EQ(Result(Send({0x11})), 1);
}
