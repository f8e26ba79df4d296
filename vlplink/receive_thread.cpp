#include "vlplink/receive_thread.h"

#include "vlplink/link_hooks.h"
#include "vlplink/link_internal.h"
#include "vlplink/serial_line.h"

#include <algorithm>
#include <utility>

namespace vlp {

namespace {
// While the verify hand-over is full the thread also looks again this often, in case no one wakes it.
constexpr int kVerifyRecheckMs = 20;
// Even with no wake-up at all the thread looks at its run flag this often, so stopping it is bounded.
constexpr int kRunFlagRecheckMs = 250;
// While the reading is lent the thread looks at the loan this often: bytes that come between
// transactions are handed on within about two of these. A transaction still under way at a second look
// (a slow or silent device) is waited out instead, and its end wakes the thread.
constexpr int kLoanRecheckMs = 10;
} // namespace

struct ReceiveThread::Run {
    Run(int port, int wake, int borrowerWake) : portFd(port), wakeFd(wake), borrowerWakeFd(borrowerWake) {}
    bool Blocked() const { return verifyBlocked && begin < end; }

    const int portFd;
    const int wakeFd;
    const int borrowerWakeFd;
    std::atomic<bool> running{true};
    // Held by whoever reads the port and hands bytes on, the thread or the borrower, and for the loan's
    // state; everything below is under it. Recursive, since a receiver may release the port (and so stop
    // this run) from inside the hand-on.
    std::recursive_mutex readMutex;
    // Bytes read from the driver and not yet handed on. They stay here while the verify hand-over
    // is full, which is what leaving them in the driver's queue would do.
    uint8_t pending[4096];
    size_t begin = 0;
    size_t end = 0;
    bool verifyBlocked = false;
    bool portGone = false;
    bool lent = false;      // a transaction's caller reads the port; the thread does not watch it
    bool borrowed = false;  // that transaction is under way
    uint64_t loans = 0;     // loans so far, for the thread's look at whether the link went quiet
    bool sleepsThroughLoan = false;  // the thread waits for the end of a long transaction to be woken
};

ReceiveThread::~ReceiveThread()
{
    Stop();
    if (retired_.joinable())
        retired_.detach();  // destroyed from the thread that stopped itself: it is on its way out
    for (std::atomic<int>* signal : {&wakeFd_, &borrowerWakeFd_})
        if (const int fd = signal->exchange(-1); fd >= 0)
            serial::CloseWakeSignal(fd);
}

bool ReceiveThread::Start(int portFd)
{
    Stop();
    std::lock_guard lock(mutex_);
    for (std::atomic<int>* signal : {&wakeFd_, &borrowerWakeFd_}) {
        if (signal->load() < 0) {
            const int fd = serial::OpenWakeSignal();
            if (fd < 0)
                return false;
            signal->store(fd);
        }
    }
    auto run = std::make_shared<Run>(portFd, wakeFd_.load(), borrowerWakeFd_.load());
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
        serial::RaiseWakeSignal(run->borrowerWakeFd);
    }
    if (thread.joinable())
        thread.join();
    if (retired.joinable())
        retired.join();
    // A borrower that is handing bytes on finishes first; one that comes later finds the run stopped.
    // Either way no read of the port follows this, and its caller may close it.
    if (run) {
        std::lock_guard barrier(run->readMutex);
    }
    return signalled;
}

void ReceiveThread::Wake()
{
    if (const int fd = wakeFd_.load(); fd >= 0)
        serial::RaiseWakeSignal(fd);
}

bool ReceiveThread::Borrow()
{
    std::shared_ptr<Run> run;
    {
        std::lock_guard lock(mutex_);
        run = run_;
    }
    if (!run || !run->running.load())
        return false;
    std::unique_lock read(run->readMutex);
    if (CurrentReceiveMode() != ReceiveMode::Packet)
        return false;
    const bool wasLent = run->lent;
    run->lent = true;
    run->borrowed = true;
    ++run->loans;
    if (!run->portGone && !run->Blocked() && serial::BytesWaiting(run->portFd) > 0)
        ReadWaiting(*run);
    Dispatch(*run);
    read.unlock();
    // The thread may be waiting on the port; it must look again and leave it to the borrower.
    if (!wasLent)
        serial::RaiseWakeSignal(run->wakeFd);
    borrowed_ = std::move(run);
    return true;
}

bool ReceiveThread::ReceiveBorrowed(int timeoutMs)
{
    if (!borrowed_ || !borrowed_->running.load())
        return false;
    Run& run = *borrowed_;
    std::unique_lock read(run.readMutex);
    const bool blocked = run.Blocked();
    const bool watchPort = !run.portGone && !blocked;
    read.unlock();
    const serial::InputWait wait = serial::AwaitInput(watchPort ? run.portFd : -1, run.borrowerWakeFd,
                                                      blocked ? std::min(timeoutMs, kVerifyRecheckMs) : timeoutMs);
    if (wait.failed)
        return false;
    read.lock();
    if (!run.running.load())
        return false;
    if (wait.port)
        ReadWaiting(run);
    Dispatch(run);
    read.unlock();
    NotifyWaiters();
    return true;
}

void ReceiveThread::GiveBack()
{
    if (!borrowed_)
        return;
    bool wake = false;
    {
        std::lock_guard read(borrowed_->readMutex);
        borrowed_->borrowed = false;
        wake = std::exchange(borrowed_->sleepsThroughLoan, false);
    }
    if (wake)
        serial::RaiseWakeSignal(borrowed_->wakeFd);
    borrowed_.reset();
}

int ReceiveThread::LookAtLoan(Run& run, uint64_t& loansSeen)
{
    run.sleepsThroughLoan = false;
    if (run.lent) {
        const bool sameLoan = run.loans == loansSeen;
        if (!run.borrowed && (sameLoan || CurrentReceiveMode() != ReceiveMode::Packet))
            run.lent = false;
        else
            run.sleepsThroughLoan = run.borrowed && sameLoan;
        loansSeen = run.loans;
    }
    if (run.lent)
        return run.sleepsThroughLoan ? kRunFlagRecheckMs : kLoanRecheckMs;
    return run.Blocked() ? kVerifyRecheckMs : kRunFlagRecheckMs;
}

void ReceiveThread::Loop(const std::shared_ptr<Run>& shared)
{
    Run& run = *shared;
    uint64_t loansSeen = 0;
    while (run.running.load()) {
        std::unique_lock read(run.readMutex);
        const int timeoutMs = LookAtLoan(run, loansSeen);
        const bool lent = run.lent;
        const bool blocked = run.Blocked();
        const bool watchPort = !lent && !run.portGone && !blocked;
        read.unlock();
        const serial::InputWait wait = serial::AwaitInput(watchPort ? run.portFd : -1, run.wakeFd, timeoutMs);
        if (wait.failed || !run.running.load())
            break;
        if (lent || (wait.timedOut && !blocked))
            continue;  // a look at the loan or at the run flag
        read.lock();
        if (run.lent)
            continue;  // lent meanwhile: what came is the borrower's to read
        if (wait.port)
            ReadWaiting(run);
        Dispatch(run);
        read.unlock();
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
