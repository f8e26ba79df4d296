/*
 * Puts the link library, whose state is process-wide, into known settings before each test and
 * releases the port afterwards. Commands go through Send, which builds a record and returns the
 * reply, while messages the library shows land in one shared list that tests read and clear.
 */
#include "sim_fixture.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace linktest {

std::vector<Message>& Messages()
{
    static std::vector<Message> messages;
    return messages;
}

namespace {
void Capture(const char* text, const char* caption, int32_t icon) { Messages().push_back({text, caption, icon}); }
} // namespace

VlpRecord MakeCommand(std::initializer_list<uint8_t> data, uint8_t address)
{
    // Zeroed first, so bytes beyond the given data are 0. The data must fit the record, as nothing
    // here checks its size.
    VlpRecord record{};
    record.address[0] = address;
    record.length = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), record.data);
    return record;
}

uint16_t Result(const VlpRecord& reply) { return cw::test::LinkResult(reply); }

std::vector<uint8_t> Bytes(const VlpRecord& record, size_t count)
{
    return std::vector<uint8_t>(record.data, record.data + count);
}

void SetRetries(uint8_t timeoutSeconds, uint8_t retries)
{
    const uint8_t settings[2] = {timeoutSeconds, retries};
    SetRetryParameters(settings);
}

bool FinishesWithin(long long limitMs, const std::function<void()>& fn, const std::function<void()>& release)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread runner([&] {
        fn();
        std::lock_guard lock(mutex);
        done = true;
        ended.notify_all();
    });
    std::unique_lock lock(mutex);
    // The predicate covers a runner that finished before the wait began.
    const bool inTime = ended.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return done; });
    // Released before the join, since the runner needs this mutex to report its end; holding it
    // would deadlock.
    lock.unlock();
    if (!inTime)
        release();
    runner.join();
    return inTime;
}

void SimLink::SetUp()
{
    std::string why;
    ASSERT_TRUE(kp7_.Start(&why)) << why;
    kp7_.linkSync = [this] { return Result(Send({0x11})); };
    SetMessageCallback(Capture);
    // Silences messages during the reset. Close mode must be off before CloseComm, which would
    // otherwise keep the port open.
    SetMessageMode(0);
    SetCloseMode(0);
    CloseComm();
    SetFastBaud(9600);  // no port open: only stores the rate
    SetMessageMode(1);
    SetDownloadVLPAddress(-1);
    SetRetries(1, 0);
    Messages().clear();
}

void SimLink::TearDown()
{
    SetCloseMode(0);
    CloseComm();
    SetMessageCallback(nullptr);
    kp7_.Stop();
}

void SimLink::Open() { ASSERT_EQ(OpenPort(kPort), 1); }

VlpRecord SimLink::Send(std::initializer_list<uint8_t> data)
{
    const VlpRecord command = MakeCommand(data);
    VlpRecord reply{};
    Command(&reply, &command);
    return reply;
}

} // namespace linktest
