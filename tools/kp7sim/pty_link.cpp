#include "pty_link.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kp7sim {

bool PtyLink::Open(std::string* error)
{
    Close();
    auto fail = [&](const char* step) {
        if (error)
            *error = std::string(step) + ": " + std::strerror(errno);
        Close();
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        return fail("posix_openpt");
    char name[128];
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0)
        return fail("pty set-up");
    slavePath_ = name;
    // The master never blocks: the simulator must not sit in a write while the host does not read.
    if (::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK) != 0)
        return fail("non-blocking master");
    slaveKeepAlive_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveKeepAlive_ < 0)
        return fail(name);
    // Raw from the start, so nothing the device sends is echoed or translated before a host opens it.
    termios t{};
    if (::tcgetattr(slaveKeepAlive_, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(slaveKeepAlive_, TCSANOW, &t);
    }
    return true;
}

void PtyLink::Close()
{
    if (slaveKeepAlive_ >= 0)
        ::close(slaveKeepAlive_);
    if (master_ >= 0)
        ::close(master_);
    slaveKeepAlive_ = master_ = -1;
    slavePath_.clear();
}

} // namespace kp7sim
