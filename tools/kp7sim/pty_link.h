// The device side of a pseudo-terminal: the simulator reads and writes the master, the host opens the
// slave path like a serial port. The master is non-blocking: a write takes what fits and no more.
#pragma once

#include <string>

namespace kp7sim {

class PtyLink {
public:
    PtyLink() = default;
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;
    ~PtyLink() { Close(); }

    bool Open(std::string* error);
    // Closes both ends: a host that has the slave open sees a hang-up.
    void Close();
    bool IsOpen() const { return master_ >= 0; }
    int MasterFd() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }

private:
    int master_ = -1;
    // Held open so the master never reports a hang-up between two opens by the host.
    int slaveKeepAlive_ = -1;
    std::string slavePath_;
};

} // namespace kp7sim
