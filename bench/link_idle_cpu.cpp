// CPU time the calling process uses while Command waits for a silent device (timeout 1 s, 2 re-sends,
// about 3 s), beside a wait that polls the reply flag and the clock in a loop, measured in this run.
#include "link_bench_port.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Share of one core used by a polling wait on a flag that never comes, for the given time.
double PollingLoopShare(double seconds)
{
    std::atomic<bool> flag{false};
    const double cpu = CpuSeconds();
    const double start = WallSeconds();
    while (!flag.load(std::memory_order_acquire) && WallSeconds() - start < seconds) {
    }
    return (CpuSeconds() - cpu) / (WallSeconds() - start);
}

} // namespace

int main()
{
    BenchPort port(1, 2);
    if (!port.Ok())
        return 1;
    port.Sim().InjectFault(kp7sim::Fault::NoReply, kp7sim::FaultPlan::kUntilCleared);

    VlpRecord sync{};
    sync.length = 1;
    sync.data[0] = 0x11;
    VlpRecord reply{};
    const double cpu = CpuSeconds();
    const double start = WallSeconds();
    Command(&reply, &sync);
    const double wall = WallSeconds() - start;
    const double used = CpuSeconds() - cpu;
    const double share = used / wall;
    const double polling = PollingLoopShare(0.5);
    std::printf("Command waiting %.2f s for a silent device (result %d): %.2f ms CPU, %.3f%% of one core\n", wall,
                reply.address[0] | reply.address[1] << 8, used * 1000, share * 100);
    std::printf("polling loop on the reply flag:                  %.1f%% of one core\n", polling * 100);
    std::printf("ratio (Command / polling loop): %.5f\n", share / polling);
    return 0;
}
