// Command transactions per second over a pty against the simulated KP7 answering at once, for a
// 1-byte and a 128-byte command, beside a plain ping-pong of the same byte counts over a pty (the
// floor of this machine), both measured in this run. The two are timed in short alternating slices, so
// that both see the same load from the rest of a shared machine: the ratio of the fastest slices, and the
// median of the slice-by-slice ratios beside it.
#include "link_bench_port.h"
#include "pty_exchanges.h"
#include "vlplink/codec/frame.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kSecondsEach = 0.2;
constexpr int kSlices = 15;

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
        const Rates r = Interleaved([&] { return CommandsPerSecond(*c.command); }, [&] { return bench::PlainExchanges({{out, in}}, LONG_MAX, kSecondsEach).PerSecond(); });
        std::printf("%-16s %11.0f %12.0f %7.2f %13.2f   (%zu bytes out, %zu back; fastest of %d slices, %.1f s each)\n",
                    c.name, r.link, r.plain, r.link / r.plain, r.medianRatio, out, in, kSlices, kSecondsEach);
    }
    return 0;
}
