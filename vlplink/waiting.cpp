// Sleeping waits of the caller's thread. Data and flags are published with atomics by the receive
// thread; a futex on a wake-up counter carries the wake-up, so a waiter never spins and a notify
// that comes between a waiter's check and its sleep is never lost (the counter has moved on).
#include "vlplink/link_internal.h"

#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vlp {

namespace {

std::atomic<uint32_t> wakeCounter{0};
std::atomic<int> sleepers{0};

void FutexWait(uint32_t expected, int64_t timeoutMs)
{
    const timespec timeout{static_cast<time_t>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000000};
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&wakeCounter), FUTEX_WAIT_PRIVATE, expected, &timeout, nullptr, 0);
}

} // namespace

void NotifyWaiters()
{
    wakeCounter.fetch_add(1, std::memory_order_seq_cst);
    // Most batches of received bytes have no one waiting for them; they cost no system call.
    if (sleepers.load(std::memory_order_seq_cst) > 0)
        ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&wakeCounter), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

bool WaitUntil(const std::function<bool()>& ready, int64_t deadlineMs)
{
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    bool done = false;
    for (;;) {
        const uint32_t seen = wakeCounter.load(std::memory_order_seq_cst);
        done = ready();
        const int64_t left = deadlineMs - ClockMs();
        if (done || left <= 0)
            break;
        FutexWait(seen, left);
    }
    sleepers.fetch_sub(1, std::memory_order_seq_cst);
    return done;
}

} // namespace vlp
