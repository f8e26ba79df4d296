#include "vlplink/serial_line.h"

#include "vlplink/serial_baud.h"

#include <cerrno>
#include <fcntl.h>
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

bool ApplyLine(int fd, const termios& opened, int32_t baud, Dtr dtr)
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

int BytesWaiting(int fd)
{
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

int BytesQueuedForTransmit(int fd)
{
    int count = 0;
    return ::ioctl(fd, TIOCOUTQ, &count) == 0 ? count : -1;
}

} // namespace vlp::serial
