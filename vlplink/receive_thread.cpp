#include "vlplink/receive_thread.h"

#include "vlplink/link_hooks.h"
#include "vlplink/link_internal.h"
#include "vlplink/serial_line.h"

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
        serial::CloseWakeSignal(fd);
}

bool ReceiveThread::Start(int portFd)
{
    Stop();
    std::lock_guard lock(mutex_);
    int wakeFd = wakeFd_.load();
    if (wakeFd < 0) {
        wakeFd = serial::OpenWakeSignal();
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
        signalled = serial::RaiseWakeSignal(run->wakeFd);
    }
    if (thread.joinable())
        thread.join();
    if (retired.joinable())
        retired.join();
    return signalled;
}

void ReceiveThread::Wake()
{
    if (const int fd = wakeFd_.load(); fd >= 0)
        serial::RaiseWakeSignal(fd);
}

void ReceiveThread::Loop(const std::shared_ptr<Run>& shared)
{
    Run& run = *shared;
    while (run.running.load()) {
        const bool watchPort = !run.portGone && !run.Blocked();
        const serial::InputWait wait = serial::AwaitInput(watchPort ? run.portFd : -1, run.wakeFd,
                                                          run.Blocked() ? kVerifyRecheckMs : kRunFlagRecheckMs);
        if (wait.failed || !run.running.load())
            break;
        if (wait.timedOut && !run.Blocked())
            continue;  // only the periodic look at the run flag
        if (wait.port)
            ReadWaiting(run);
        Dispatch(run);
        NotifyWaiters();
    }
}

void ReceiveThread::ReadWaiting(Run& run)
{
    if (run.begin == run.end)
        run.begin = run.end = 0;
    const serial::ReadResult got =
        serial::ReadWaiting(run.portFd, run.pending + run.end, sizeof run.pending - run.end);
    run.end += got.count;
    // The device went away (hang-up, unplug): nothing more will come, and the wait would keep
    // reporting it; commands now end by timeout.
    if (got.gone)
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
