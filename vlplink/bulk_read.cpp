// GetBulkData: a block of device memory read in one go. After a SYNC the request goes out as a frame,
// and the answer comes back as raw bytes (no frame, no CRC) that the receive thread stores straight into
// the caller's buffer.
#include "vlplink/link_hooks.h"
#include "vlplink/link_internal.h"
#include "vlplink/protocol.h"
#include "vlplink/verify_mode.h"
#include "vlplink/vlplink.h"

#include <array>
#include <atomic>
#include <vector>

namespace vlp {

namespace {

constexpr int64_t kAnswerWindowMs = 2000;
// The request is at most 31 bytes after stuffing, a few tens of milliseconds even at 9600 baud; a
// device that takes no more bytes, or a driver that never reports the queue empty, must not hold the
// caller forever. The bound holds for the write and for the drain.
constexpr int64_t kRequestDrainMs = 1000;

struct BulkState {
    std::atomic<bool> on{false};
    uint8_t* buffer = nullptr;
    uint64_t expected = 0;
    std::atomic<uint64_t> index{0};
};

BulkState& Bulk()
{
    static BulkState state;
    return state;
}

std::vector<uint8_t> ReadRequest(uint32_t address, uint32_t length)
{
    const std::array<uint8_t, 11> data = protocol::BulkRead(address, length);
    return BuildFrame(0x00, data.data(), static_cast<int>(data.size()));
}

// Sends the request and waits for the answer; true when every byte arrived within the window.
bool ReadAnswer(uint32_t address, uint32_t length, uint8_t* buffer)
{
    const std::vector<uint8_t> request = ReadRequest(address, length);
    BulkState& bulk = Bulk();
    bulk.buffer = buffer;
    bulk.expected = uint64_t{length} + 1;
    bulk.index.store(0, std::memory_order_release);
    bulk.on.store(true, std::memory_order_release);
    WakeReceiveThread();  // it takes the reading back from the SYNC's loan before the answer comes
    if (WriteBytes(request.data(), request.size(), ClockMs() + kRequestDrainMs))
        WaitTransmitDrained(kRequestDrainMs);
    const uint64_t expected = bulk.expected;
    return WaitUntil([&] { return bulk.index.load(std::memory_order_acquire) >= expected; },
                     ClockMs() + kAnswerWindowMs);
}

} // namespace

ReceiveMode CurrentReceiveMode()
{
    if (Bulk().on.load(std::memory_order_acquire))
        return ReceiveMode::Bulk;
    return VerifyModeOn() ? ReceiveMode::Verify : ReceiveMode::Packet;
}

void BulkStore(uint8_t byte)
{
    BulkState& bulk = Bulk();
    const uint64_t at = bulk.index.load(std::memory_order_relaxed);
    if (at >= bulk.expected)
        return;  // more than was asked for
    bulk.buffer[at] = byte;
    bulk.index.store(at + 1, std::memory_order_release);
}

} // namespace vlp

extern "C" VLP_API int32_t GetBulkData(int32_t port, int32_t address, int32_t length, uint8_t* buffer)
{
    using namespace vlp;
    if (!buffer)
        return VLP_BULK_SHORT;  // nowhere to put the answer: nothing is asked for
    SetVerify(false);
    if (OpenPort(port) == 0)
        return VLP_BULK_PORT_NOT_OPENED;
    if (!SyncAnswered()) {
        ReleasePort();
        return VLP_BULK_NO_SYNC;
    }
    const bool complete = ReadAnswer(static_cast<uint32_t>(address), static_cast<uint32_t>(length), buffer);
    Bulk().on.store(false, std::memory_order_release);
    // The port is closed even with close mode on; after this the receive thread no longer runs, so the
    // caller's buffer is not touched again.
    ReleasePort();
    Bulk().buffer = nullptr;
    Settings().addressOverride.store(-1);
    return complete ? VLP_BULK_DONE : VLP_BULK_SHORT;
}
