#include "vlplink/serial_line.h"

#include "vlplink/serial_baud.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vlp::serial {

int OpenExclusive(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // TIOCEXCL keeps other opens out (except root's); the lock also covers root and cooperating tools.
    if (::ioctl(fd, TIOCEXCL) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    // The descriptor stays non-blocking: the open does not wait for carrier, and a write to a device
    // that stopped reading returns instead of blocking, so its caller can bound it. Reads are unchanged:
    // with VMIN and VTIME 0 they return at once with what is waiting either way.
    return fd;
}

bool CloseExclusive(int fd)
{
    // The simulator keeps its own handle on a pty open, so the exclusive flag would outlive our close.
    ::ioctl(fd, TIOCNXCL);
    return ::close(fd) == 0;
}

bool ReadLine(int fd, LineRecord& record) { return ::tcgetattr(fd, &record) == 0; }

bool RestoreLine(int fd, const LineRecord& record) { return ::tcsetattr(fd, TCSANOW, &record) == 0; }

namespace {

bool ApplyDtr(int fd, Dtr dtr)
{
    if (dtr == Dtr::Unchanged)
        return true;
    int bits = TIOCM_DTR;
    if (::ioctl(fd, dtr == Dtr::On ? TIOCMBIS : TIOCMBIC, &bits) == 0)
        return true;
    return errno == ENOTTY || errno == EINVAL;
}

} // namespace

bool ApplyLine(int fd, const LineRecord& opened, int32_t baud, Dtr dtr)
{
    termios t = opened;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CRTSCTS);
    t.c_cflag |= CS8 | CSTOPB | CREAD | CLOCAL;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0 || !SetBaudRate(fd, baud))
        return false;
    return ApplyDtr(fd, dtr);
}

int BytesQueuedForTransmit(int fd)
{
    int count = 0;
    return ::ioctl(fd, TIOCOUTQ, &count) == 0 ? count : -1;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count, int64_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN)
            return false;
        const int64_t left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd out{fd, POLLOUT, 0};
        const int ready = ::poll(&out, 1, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
        if ((ready < 0 && errno != EINTR) || (ready > 0 && (out.revents & (POLLERR | POLLHUP | POLLNVAL))))
            return false;
    }
    return true;
}

int BytesWaiting(int fd)
{
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

ReadResult ReadWaiting(int fd, uint8_t* buffer, size_t room)
{
    const ssize_t got = ::read(fd, buffer, room);
    if (got > 0)
        return {static_cast<size_t>(got), false};
    return {0, got == 0 || (errno != EINTR && errno != EAGAIN)};
}

int OpenWakeSignal() { return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void CloseWakeSignal(int signal) { ::close(signal); }

bool RaiseWakeSignal(int signal)
{
    const uint64_t one = 1;
    // A full counter (EAGAIN) means a wake-up is pending already.
    return ::write(signal, &one, sizeof one) == sizeof one || errno == EAGAIN;
}

InputWait AwaitInput(int portFd, int wakeSignal, int timeoutMs)
{
    // A negative descriptor is skipped; an unwatched port would still report its hang-up.
    pollfd fds[2] = {{wakeSignal, POLLIN, 0}, {portFd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0 && errno != EINTR)
        return {.failed = true};
    if (fds[0].revents & POLLIN) {
        uint64_t count;
        [[maybe_unused]] auto got = ::read(wakeSignal, &count, sizeof count);
    }
    return {.failed = false, .timedOut = ready == 0, .port = fds[1].revents != 0};
}

} // namespace vlp::serial
