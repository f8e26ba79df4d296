// Sleeping waits of the caller's thread. Data and flags are published with atomics by the receive
// thread; the mutex and condition variable only carry the wake-up, so a waiter never spins.
#include "vlplink/link_internal.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vlp {

namespace {

std::mutex wakeMutex;
std::condition_variable wakeUp;

} // namespace

void NotifyWaiters()
{
    // Taking the mutex orders the notify after a waiter's check of its condition.
    { std::lock_guard lock(wakeMutex); }
    wakeUp.notify_all();
}

bool WaitUntil(const std::function<bool()>& ready, int64_t deadlineMs)
{
    std::unique_lock lock(wakeMutex);
    while (!ready()) {
        const int64_t left = deadlineMs - ClockMs();
        if (left <= 0)
            return ready();
        wakeUp.wait_for(lock, std::chrono::milliseconds(left));
    }
    return true;
}

} // namespace vlp
