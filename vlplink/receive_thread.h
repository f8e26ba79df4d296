// One thread per open port: waits on the port and a wake-up signal (serial_line.h), and hands every
// received byte to the receiver that the current receive mode names.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace vlp {

class ReceiveThread {
public:
    ReceiveThread() = default;
    ReceiveThread(const ReceiveThread&) = delete;
    ReceiveThread& operator=(const ReceiveThread&) = delete;
    ~ReceiveThread();

    // Starts a thread for the port; a thread still running for an earlier port is stopped first.
    bool Start(int portFd);
    // Stops the thread. From any other thread it is joined, so that on return it no longer uses the
    // port; called from the receive thread itself (a port released by code that runs there) the thread
    // ends as soon as that code returns to it, does not touch the port again, and is joined by the next
    // Start or Stop from another thread. False when the wake-up could not be signalled; the thread still
    // ends, since it looks at its run flag now and then.
    bool Stop();
    // Makes the thread look at the receive mode again (verify hand-over emptied, mode changed).
    void Wake();

private:
    // What one run of the thread works on. The thread holds it until it has ended, so a run that was
    // stopped from its own thread keeps its state while a new run starts for the next port.
    struct Run;
    static void Loop(const std::shared_ptr<Run>& run);
    static void ReadWaiting(Run& run);
    static void Dispatch(Run& run);

    // The wake-up signal lives as long as this object, so Wake never writes to a closed descriptor
    // whose number was given to something else.
    std::atomic<int> wakeFd_{-1};
    // Start and Stop may meet when a thread that was just started stops itself; they hand these over
    // under the mutex and join outside it.
    std::mutex mutex_;
    std::shared_ptr<Run> run_;
    std::thread thread_;
    std::thread retired_;  // a thread that stopped itself, not joined yet
};

} // namespace vlp
