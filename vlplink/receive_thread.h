// One thread per open port: waits on the port and a wake-up signal (serial_line.h), and hands every
// received byte to the receiver that the current receive mode names.
//
// A transaction's caller may borrow the reading while it waits for its reply: it then waits on the port
// itself and hands on what comes exactly as the thread would, so the reply wakes the one thread that
// waits for it instead of this one and then that one. Meanwhile the thread waits on its wake-up signal
// only. It takes the reading back once a look finds that no transaction borrowed it since the previous
// look (a quiet link), or at its next wake-up when the receive mode is no longer packet mode.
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

    // The loan of the reading, from the thread that runs a transaction; one loan at a time. Borrow is
    // false when there is no port or the receive mode is not packet mode: the thread keeps the reading.
    // Borrow also hands on what is already waiting, so that a late reply counts before the next frame is
    // built. ReceiveBorrowed waits up to timeoutMs for input and hands it on; false when the loan is over
    // (the port was released), and the caller then waits without reading.
    bool Borrow();
    bool ReceiveBorrowed(int timeoutMs);
    void GiveBack();

private:
    // What one run of the thread works on. The thread holds it until it has ended, so a run that was
    // stopped from its own thread keeps its state while a new run starts for the next port.
    struct Run;
    static void Loop(const std::shared_ptr<Run>& run);
    static void ReadWaiting(Run& run);
    static void Dispatch(Run& run);
    // Takes the reading back when the loan allows it; returns how long the thread may wait now.
    static int LookAtLoan(Run& run, uint64_t& loansSeen);

    // The wake-up signal lives as long as this object, so Wake never writes to a closed descriptor
    // whose number was given to something else.
    std::atomic<int> wakeFd_{-1};
    // The borrower's own wake-up signal: a stop from another thread ends its wait at once, before the port
    // is closed under it. Kept as long as this object, like the thread's.
    std::atomic<int> borrowerWakeFd_{-1};
    // Start and Stop may meet when a thread that was just started stops itself; they hand these over
    // under the mutex and join outside it.
    std::mutex mutex_;
    std::shared_ptr<Run> run_;
    std::thread thread_;
    std::thread retired_;  // a thread that stopped itself, not joined yet
    // The run the current loan belongs to; touched only by the borrowing thread.
    std::shared_ptr<Run> borrowed_;
};

} // namespace vlp
