// One thread per open port: waits in poll() on the port and a wake-up eventfd, and hands every
// received byte to the receiver that the current receive mode names.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace vlp {

class ReceiveThread {
public:
    bool Start(int portFd);
    // Stops and joins the thread; false when the thread could not be signalled (it is then left
    // to end with the port's hang-up).
    bool Stop();
    // Makes the thread look at the receive mode again (verify hand-over emptied, mode changed).
    void Wake();

private:
    void Run();
    void ReadWaiting();
    void Dispatch();
    bool Blocked() const { return verifyBlocked_ && begin_ < end_; }

    int portFd_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> running_{false};
    std::thread thread_;
    // Bytes read from the driver and not yet handed on. They stay here while the verify hand-over
    // is full, which is what leaving them in the driver's queue would do.
    uint8_t pending_[4096];
    size_t begin_ = 0;
    size_t end_ = 0;
    bool verifyBlocked_ = false;
    bool portGone_ = false;
};

} // namespace vlp
