// Serial devices for the tests of a port that does not open: a pseudo-terminal of the test's own, and a
// device held the way another program holding the KP7 holds it (exclusive, and locked, which keeps out
// root as well).
#pragma once

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cw::test {

// A pseudo-terminal pair; slave() is the device path a port map can name.
class Pty {
public:
    Pty()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            if (const char* name = ::ptsname(master_))
                slave_ = name;
    }
    ~Pty()
    {
        if (master_ >= 0)
            ::close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return !slave_.empty(); }
    const std::string& slave() const { return slave_; }

private:
    int master_ = -1;
    std::string slave_;
};

class HeldPort {
public:
    explicit HeldPort(const std::string& device)
    {
        fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0 && (::ioctl(fd_, TIOCEXCL) != 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0))
            release();
    }
    ~HeldPort() { release(); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    bool held() const { return fd_ >= 0; }
    // Exclusive mode belongs to the tty, not to this descriptor: it is cleared before the close, since
    // other handles (the simulator's) keep the tty open.
    void release()
    {
        if (fd_ < 0)
            return;
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

} // namespace cw::test
