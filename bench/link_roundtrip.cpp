// Command transactions per second over a pty against the simulated KP7 answering at once, for a
// 1-byte and a 128-byte command, beside a plain ping-pong of the same byte counts over a pty (the
// floor of this machine), both measured in this run. The two are timed in short alternating slices, so
// that both see the same load from the rest of a shared machine: the ratio of the fastest slices, and the
// median of the slice-by-slice ratios beside it.
#include "link_bench_port.h"
#include "vlplink/codec/frame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kSecondsEach = 0.2;
constexpr int kSlices = 15;

// Reads exactly count bytes, waiting in poll() like the link does.
void ReadExactly(int fd, unsigned char* buffer, size_t count)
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

// Round trips per second of the plain exchange: out bytes one way, in bytes back, over a fresh pty.
double PlainPingPong(size_t out, size_t in)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    std::vector<unsigned char> request(out, 0x11), answer(in, 0xF0), buffer(out > in ? out : in);
    volatile bool stop = false;
    std::thread peer([&] {
        std::vector<unsigned char> mine(out);
        while (!stop) {
            ReadExactly(master, mine.data(), out);
            if (write(master, answer.data(), in) < 0)
                return;
        }
    });
    long trips = 0;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::duration<double> took{};
    do {
        if (write(slave, request.data(), out) < 0)
            break;
        ReadExactly(slave, buffer.data(), in);
        ++trips;
        took = std::chrono::steady_clock::now() - start;
    } while (took.count() < kSecondsEach);
    stop = true;
    if (write(slave, request.data(), out) < 0) {}  // lets the peer see the stop
    peer.join();
    close(slave);
    close(master);
    return static_cast<double>(trips) / took.count();
}

double CommandsPerSecond(const VlpRecord& command)
{
    VlpRecord reply{};
    long count = 0;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::duration<double> took{};
    do {
        Command(&reply, &command);
        if ((reply.address[0] | reply.address[1] << 8) != 1) {
            std::fprintf(stderr, "command failed with result %d\n", reply.address[0] | reply.address[1] << 8);
            std::exit(1);
        }
        ++count;
        took = std::chrono::steady_clock::now() - start;
    } while (took.count() < kSecondsEach);
    return static_cast<double>(count) / took.count();
}

struct Rates {
    double link = 0;   // fastest slice of Command
    double plain = 0;  // fastest slice of the plain ping-pong
    double medianRatio = 0;  // median over the slices of Command / the plain slice beside it
};

// Rates over interleaved slices.
template <typename Fn1, typename Fn2>
Rates Interleaved(Fn1&& link, Fn2&& plain)
{
    Rates rates;
    std::vector<double> ratios;
    for (int slice = 0; slice < kSlices; ++slice) {
        const double l = link();
        const double p = plain();
        rates.link = std::max(rates.link, l);
        rates.plain = std::max(rates.plain, p);
        ratios.push_back(l / p);
    }
    std::sort(ratios.begin(), ratios.end());
    rates.medianRatio = ratios[ratios.size() / 2];
    return rates;
}

} // namespace

int main()
{
    BenchPort port(1, 0);
    if (!port.Ok())
        return 1;

    // 1 byte: SYNC, answered 0xF0. 128 bytes: a command the programmer does not know, answered 0xF2.
    VlpRecord sync{};
    sync.length = 1;
    sync.data[0] = 0x11;
    VlpRecord big{};
    big.length = 128;
    for (int i = 0; i < 128; ++i)
        big.data[i] = static_cast<uint8_t>(0x20 + i % 64);
    struct Case {
        const char* name;
        const VlpRecord* command;
    };
    std::printf("%-16s %11s %12s %7s %13s\n", "command", "Command/s", "plain pty/s", "ratio", "median ratio");
    for (const Case& c : {Case{"1-byte (SYNC)", &sync}, Case{"128-byte", &big}}) {
        const size_t out = vlp::BuildFrame(0x80, c.command->data, c.command->length).size();
        const size_t in = 6;  // a reply of one byte; no 0x7F among its bytes in either case
        const Rates r = Interleaved([&] { return CommandsPerSecond(*c.command); }, [&] { return PlainPingPong(out, in); });
        std::printf("%-16s %11.0f %12.0f %7.2f %13.2f   (%zu bytes out, %zu back; fastest of %d slices, %.1f s each)\n",
                    c.name, r.link, r.plain, r.link / r.plain, r.medianRatio, out, in, kSlices, kSecondsEach);
    }
    return 0;
}
