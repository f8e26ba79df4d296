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
} // namespace

bool ReceiveThread::Start(int portFd)
{
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        return false;
    portFd_ = portFd;
    begin_ = end_ = 0;
    verifyBlocked_ = portGone_ = false;
    running_.store(true);
    try {
        thread_ = std::thread(&ReceiveThread::Run, this);
    } catch (...) {
        running_.store(false);
        ::close(wakeFd_);
        wakeFd_ = -1;
        return false;
    }
    return true;
}

bool ReceiveThread::Stop()
{
    if (!thread_.joinable())
        return true;
    running_.store(false);
    const uint64_t one = 1;
    const bool signalled = ::write(wakeFd_, &one, sizeof one) == sizeof one;
    if (signalled)
        thread_.join();
    else
        thread_.detach();
    ::close(wakeFd_);
    wakeFd_ = -1;
    return signalled;
}

void ReceiveThread::Wake()
{
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
    }
}

void ReceiveThread::Run()
{
    while (running_.load()) {
        const bool watchPort = !portGone_ && !Blocked();
        // A negative descriptor is skipped; an unwatched port would still report its hang-up.
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {watchPort ? portFd_ : -1, POLLIN, 0}};
        if (::poll(fds, 2, Blocked() ? kVerifyRecheckMs : -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] auto got = ::read(wakeFd_, &count, sizeof count);
        }
        if (!running_.load())
            break;
        if (watchPort && fds[1].revents)
            ReadWaiting();
        Dispatch();
        NotifyWaiters();
    }
}

void ReceiveThread::ReadWaiting()
{
    if (begin_ == end_)
        begin_ = end_ = 0;
    const int waiting = serial::BytesWaiting(portFd_);
    const size_t room = sizeof pending_ - end_;
    const size_t want = waiting > 0 ? std::min(static_cast<size_t>(waiting), room) : room;
    const ssize_t got = ::read(portFd_, pending_ + end_, want);
    if (got > 0) {
        end_ += static_cast<size_t>(got);
        return;
    }
    // The device went away (hang-up, unplug): nothing more will come, and poll() would keep
    // reporting it; commands now end by timeout.
    if (got == 0 || (errno != EINTR && errno != EAGAIN))
        portGone_ = true;
}

void ReceiveThread::Dispatch()
{
    verifyBlocked_ = false;
    while (begin_ < end_) {
        const uint8_t byte = pending_[begin_];
        switch (CurrentReceiveMode()) {
        case ReceiveMode::Bulk:
            BulkStore(byte);
            break;
        case ReceiveMode::Verify:
            if (!VerifyCanTake()) {
                verifyBlocked_ = true;
                return;
            }
            VerifyPut(byte);
            break;
        case ReceiveMode::Packet:
            FeedReceiver(byte);
            break;
        }
        ++begin_;
    }
}

} // namespace vlp
