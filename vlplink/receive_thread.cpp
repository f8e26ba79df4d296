#include "vlplink/receive_thread.h"

#include "vlplink/link_hooks.h"
#include "vlplink/link_internal.h"
#include "vlplink/serial_line.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vlp {

namespace {
// While the verify hand-over is full the thread also looks again this often, in case no one wakes it.
constexpr int kVerifyRecheckMs = 20;
// Even with no wake-up at all the thread looks at its run flag this often, so stopping it is bounded.
constexpr int kRunFlagRecheckMs = 250;
} // namespace

struct ReceiveThread::Run {
    Run(int port, int wake) : portFd(port), wakeFd(wake) {}
    bool Blocked() const { return verifyBlocked && begin < end; }

    const int portFd;
    const int wakeFd;
    std::atomic<bool> running{true};
    // Bytes read from the driver and not yet handed on. They stay here while the verify hand-over
    // is full, which is what leaving them in the driver's queue would do.
    uint8_t pending[4096];
    size_t begin = 0;
    size_t end = 0;
    bool verifyBlocked = false;
    bool portGone = false;
};

ReceiveThread::~ReceiveThread()
{
    Stop();
    if (retired_.joinable())
        retired_.detach();  // destroyed from the thread that stopped itself: it is on its way out
    if (const int fd = wakeFd_.exchange(-1); fd >= 0)
        ::close(fd);
}

bool ReceiveThread::Start(int portFd)
{
    Stop();
    std::lock_guard lock(mutex_);
    int wakeFd = wakeFd_.load();
    if (wakeFd < 0) {
        wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd < 0)
            return false;
        wakeFd_.store(wakeFd);
    }
    auto run = std::make_shared<Run>(portFd, wakeFd);
    try {
        thread_ = std::thread(&ReceiveThread::Loop, run);
    } catch (...) {
        return false;
    }
    run_ = std::move(run);
    return true;
}

bool ReceiveThread::Stop()
{
    std::unique_lock lock(mutex_);
    const std::shared_ptr<Run> run = std::move(run_);
    std::thread thread = std::move(thread_);
    std::thread retired;
    const auto isThisThread = [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); };
    if (isThisThread(thread)) {
        // It cannot wait for itself: it leaves its loop once its caller returns to it, and is joined
        // later from another thread.
        retired = std::move(retired_);
        retired_ = std::move(thread);
    } else if (retired_.joinable() && !isThisThread(retired_)) {
        retired = std::move(retired_);
    }
    lock.unlock();
    bool signalled = true;
    if (run) {
        run->running.store(false);
        const uint64_t one = 1;
        // A full counter (EAGAIN) means a wake-up is pending already.
        signalled = ::write(run->wakeFd, &one, sizeof one) == sizeof one || errno == EAGAIN;
    }
    if (thread.joinable())
        thread.join();
    if (retired.joinable())
        retired.join();
    return signalled;
}

void ReceiveThread::Wake()
{
    if (const int fd = wakeFd_.load(); fd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
    }
}

void ReceiveThread::Loop(const std::shared_ptr<Run>& shared)
{
    Run& run = *shared;
    while (run.running.load()) {
        const bool watchPort = !run.portGone && !run.Blocked();
        // A negative descriptor is skipped; an unwatched port would still report its hang-up.
        pollfd fds[2] = {{run.wakeFd, POLLIN, 0}, {watchPort ? run.portFd : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, run.Blocked() ? kVerifyRecheckMs : kRunFlagRecheckMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] auto got = ::read(run.wakeFd, &count, sizeof count);
        }
        if (!run.running.load())
            break;
        if (ready == 0 && !run.Blocked())
            continue;  // only the periodic look at the run flag
        if (watchPort && fds[1].revents)
            ReadWaiting(run);
        Dispatch(run);
        NotifyWaiters();
    }
}

void ReceiveThread::ReadWaiting(Run& run)
{
    if (run.begin == run.end)
        run.begin = run.end = 0;
    const int waiting = serial::BytesWaiting(run.portFd);
    const size_t room = sizeof run.pending - run.end;
    const size_t want = waiting > 0 ? std::min(static_cast<size_t>(waiting), room) : room;
    const ssize_t got = ::read(run.portFd, run.pending + run.end, want);
    if (got > 0) {
        run.end += static_cast<size_t>(got);
        return;
    }
    // The device went away (hang-up, unplug): nothing more will come, and poll() would keep
    // reporting it; commands now end by timeout.
    if (got == 0 || (errno != EINTR && errno != EAGAIN))
        run.portGone = true;
}

void ReceiveThread::Dispatch(Run& run)
{
    run.verifyBlocked = false;
    // A receiver may release the port (and stop this run) from here; the rest of the batch then
    // belongs to a closed port and is dropped.
    while (run.begin < run.end && run.running.load()) {
        const uint8_t byte = run.pending[run.begin];
        switch (CurrentReceiveMode()) {
        case ReceiveMode::Bulk:
            BulkStore(byte);
            break;
        case ReceiveMode::Verify:
            if (!VerifyCanTake()) {
                run.verifyBlocked = true;
                return;
            }
            VerifyPut(byte);
            break;
        case ReceiveMode::Packet:
            FeedReceiver(byte);
            break;
        }
        ++run.begin;
    }
}

} // namespace vlp
