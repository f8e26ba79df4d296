// The floor of a serial exchange on this machine: bytes written to one end of a raw pty, a peer thread
// on the other end reading them and answering, the writer reading the answer, with nothing else around
// it. The benchmarks compare the link's exchanges of the same byte counts against it in the same run.
#pragma once

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bench {

// Reads exactly count bytes, waiting in poll() like the link does.
inline void ReadExactly(int fd, unsigned char* buffer, size_t count)
{
    size_t got = 0;
    while (got < count) {
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, -1);
        const ssize_t n = read(fd, buffer + got, count - got);
        if (n > 0)
            got += static_cast<size_t>(n);
    }
}

struct Exchanges {
    long count = 0;
    double seconds = 0;
    double PerSecond() const { return seconds > 0 ? static_cast<double>(count) / seconds : 0; }
};

// Runs exchanges over a fresh pty, each (bytes out, bytes back) of the pattern in turn and the pattern
// over again, until maxCount exchanges are done or maxSeconds have passed.
inline Exchanges PlainExchanges(const std::vector<std::pair<size_t, size_t>>& pattern, long maxCount,
                                double maxSeconds)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    size_t largest = 1;
    for (const auto& [out, in] : pattern)
        largest = std::max({largest, out, in});
    const std::vector<unsigned char> request(largest, 0x11), answer(largest, 0xF0);
    std::vector<unsigned char> buffer(largest);
    volatile bool stop = false;
    std::thread peer([&] {
        std::vector<unsigned char> mine(largest);
        for (size_t i = 0; !stop; i = (i + 1) % pattern.size()) {
            ReadExactly(master, mine.data(), pattern[i].first);
            if (write(master, answer.data(), pattern[i].second) < 0)
                return;
        }
    });
    Exchanges done;
    size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::duration<double> took{};
    do {
        if (write(slave, request.data(), pattern[i].first) < 0)
            break;
        ReadExactly(slave, buffer.data(), pattern[i].second);
        i = (i + 1) % pattern.size();
        ++done.count;
        took = std::chrono::steady_clock::now() - start;
    } while (done.count < maxCount && took.count() < maxSeconds);
    done.seconds = took.count();
    stop = true;
    if (write(slave, request.data(), pattern[i].first) < 0) {}  // lets the peer see the stop
    peer.join();
    close(slave);
    close(master);
    return done;
}

} // namespace bench
