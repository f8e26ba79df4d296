#include "vlplink/download_io.h"

#include "vlplink/link_internal.h"
#include "vlplink/verify_buffer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace vlp {

namespace {

constexpr int64_t kBitsPerByte = 11;  // start bit, 8 data bits, 2 stop bits

int64_t Capped(int64_t ms)
{
    const char* cap = std::getenv("VLPLINK_DOWNLOAD_WAIT_CAP_MS");
    if (!cap || !*cap)
        return ms;
    return std::clamp<int64_t>(std::strtoll(cap, nullptr, 10), 0, ms);
}

} // namespace

// A device that stops reading leaves the queue full; the write gives up after about twice the bytes'
// time on the line, where a healthy device has long taken them.
bool WriteRaw(const uint8_t* bytes, size_t count) { return WriteBytes(bytes, count, ClockMs() + DrainBound(count)); }

bool WriteDrained(const uint8_t* bytes, size_t count, int64_t drainMs)
{
    return WriteRaw(bytes, count) && WaitTransmitDrained(drainMs);
}

bool WritePieces(const uint8_t* bytes, size_t count, size_t piece, int64_t drainMs)
{
    for (size_t done = 0; done < count; done += piece) {
        const size_t n = std::min(piece, count - done);
        if (!WriteDrained(bytes + done, n, drainMs >= 0 ? drainMs : DrainBound(n)))
            return false;
    }
    return true;
}

int64_t DrainBound(size_t count)
{
    const int64_t baud = std::max<int64_t>(Settings().baud.load(), 1);
    return 2 * static_cast<int64_t>(count) * kBitsPerByte * 1000 / baud + 1000;
}

bool AwaitByte(uint8_t expected, int64_t waitMs, bool killStops)
{
    const auto arrived = [] { return Verify().Handover() != VerifyBuffer::kEmpty; };
    WaitUntil([&] { return arrived() || (killStops && KillFlag().load()); }, ClockMs() + waitMs);
    if (killStops && KillFlag().load())
        return false;
    return Verify().Handover() == expected;
}

void Pause(int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

DownloadWaits Waits() { return {Capped(10000), Capped(1000), Capped(18000)}; }

} // namespace vlp
