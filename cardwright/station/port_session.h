// One stretch of talk with the KP7 on an open port. The port is opened when the session is made and
// closed when it ends, so no path out of a conversation can leave the port held; only a port this
// session opened is closed. A session can be handed on (returned from the function that opened it),
// never copied.
#pragma once

#include "station/link_binding.h"

namespace cw {

class PortSession {
public:
    PortSession(Vlp& vlp, int port);
    ~PortSession() { close(); }
    PortSession(PortSession&& other) noexcept;
    PortSession(const PortSession&) = delete;
    PortSession& operator=(const PortSession&) = delete;
    PortSession& operator=(PortSession&&) = delete;

    // False when the link refused the port (it then holds none) or the session has been closed.
    bool isOpen() const { return vlp_ != nullptr; }

    // SYNC with one second and no re-send, so that a missing programmer or card is noticed at once.
    // Answered OK, those settings stay for the reads that follow; otherwise the usual one second and
    // three re-sends are put back. The port stays open either way.
    bool sync();

    // Closes the port now rather than when the session ends.
    void close();

private:
    Vlp* vlp_; // null once closed, or when the port did not open
};

} // namespace cw
