// cardwright-soak: runs mixed card-station work against the simulated KP7 in this process while faults
// are switched on at random, and checks after every action that it ended in time, that a success has the
// exact bytes and a failure wrote no file, that the port was let go and that no thread or descriptor was
// left behind. Exit status 1 on any broken invariant, 2 on bad arguments or a set-up failure.
#include "actions.h"
#include "chaos.h"
#include "station/programmer.h"
#include "vlplink/vlplink.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using soak::Action;
using soak::ChaosEvent;

struct Options {
    double seconds = 30;
    uint64_t seed = 0;
    bool seedGiven = false;
    long first = 0;       // index of the first action (replays start here)
    long actions = -1;    // stop after this many; -1: run for `seconds`
    bool verbose = false;
};

void Usage(FILE* to)
{
    std::fprintf(to, "usage: cardwright-soak [--seconds N] [--seed S] [--first K] [--actions N] [--verbose]\n"
                     "Runs station work against the simulated KP7 with random faults for N seconds (default 30),\n"
                     "or for N actions from action K. The same seed gives the same actions and faults.\n");
}

bool Parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        char* end = nullptr;
        if (arg == "--verbose") {
            o.verbose = true;
            continue;
        }
        if (arg == "--help") {
            Usage(stdout);
            std::exit(0);
        }
        if (!value)
            return false;
        ++i;
        if (arg == "--seconds")
            o.seconds = std::strtod(value, &end);
        else if (arg == "--seed") {
            o.seed = std::strtoull(value, &end, 10);
            o.seedGiven = true;
        } else if (arg == "--first")
            o.first = std::strtol(value, &end, 10);
        else if (arg == "--actions")
            o.actions = std::strtol(value, &end, 10);
        else
            return false;
        if (!end || *end)
            return false;
    }
    return o.seconds > 0;
}

// Every action's draws come from the run's seed and its own index, so one action replays alone.
std::mt19937_64 ActionRandom(uint64_t seed, long index)
{
    uint64_t z = seed + 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(index + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return std::mt19937_64(z ^ (z >> 31));
}

int CountEntries(const char* folder)
{
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

struct Census {
    int fds = 0, threads = 0;
    bool operator==(const Census&) const = default;
};

Census Take() { return {CountEntries("/proc/self/fd"), CountEntries("/proc/self/task")}; }

// Threads end a moment after they are told to; a count that stays above the quiet one is a leak.
Census Settle(const Census& quiet)
{
    Census now = Take();
    for (int i = 0; i < 200 && !(now == quiet); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        now = Take();
    }
    return now;
}

// Runs the action on a thread of its own. False when it did not end by the deadline; then the faults
// are switched off and the action is given `grace` more to end; true in `stuck` if it still has not.
bool RunBounded(Action& action, soak::World& world, soak::ChaosRunner& chaos, Clock::duration limit,
                Clock::duration grace, bool& stuck)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread worker([&] {
        action.Run(world);
        std::lock_guard lock(mutex);
        done = true;
        ended.notify_all();
    });
    std::unique_lock lock(mutex);
    const bool inTime = ended.wait_for(lock, limit, [&] { return done; });
    if (!inTime) {
        chaos.Release();
        action.Release();
        VLPKillWaitTime();
        stuck = !ended.wait_for(lock, grace, [&] { return done; });
    }
    lock.unlock();
    if (stuck) {
        worker.detach();
        return false;
    }
    worker.join();
    return inTime;
}

std::filesystem::path ExecutableFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

struct Tally {
    long actions = 0, successes = 0, failures = 0, violations = 0;
    std::array<long, soak::kChaosKinds> faults{};
    std::vector<std::array<long, 2>> perKind; // successes, failures
    std::array<long, 2> otherSlot{};          // the same for actions on a card in the other slot
    double slowest = 0;                       // the largest share of its time budget an action used
    std::string slowestText;
};

void Quiet(const char*, const char*, int32_t) {}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        Usage(stderr);
        return 2;
    }
    if (!options.seedGiven)
        options.seed = std::random_device{}();
    std::printf("soak seed %llu\n", static_cast<unsigned long long>(options.seed));
    std::fflush(stdout);

    // The long waits of the download engine (up to 18 s) are capped so that a fault costs seconds.
    ::setenv("VLPLINK_DOWNLOAD_WAIT_CAP_MS", "2000", 0);
    int status = 0;
    {
        soak::World world(ExecutableFolder());
        ::setenv("XDG_DATA_HOME", (world.root / "xdg").c_str(), 1);
        std::string why;
        if (!world.Start(why)) {
            std::fprintf(stderr, "cardwright-soak: %s\n", why.c_str());
            return 2;
        }
        SetMessageCallback(Quiet);
        // One quiet check first: the libraries are loaded before anything is counted.
        world.InsertCard({});
        cw::Programmer(world.vlp, world.prompts, soak::World::kPort).CheckProgrammer();
        world.seal.CreateCardNumber(std::array<uint8_t, 16>{}.data());

        const auto& kinds = soak::ActionKinds();
        int totalWeight = 0;
        for (const auto& k : kinds)
            totalWeight += k.weight;
        Tally tally;
        tally.perKind.resize(kinds.size());
        const Clock::time_point start = Clock::now();
        const Clock::time_point stop = start + std::chrono::milliseconds(static_cast<long long>(options.seconds * 1000));
        for (long index = options.first;; ++index) {
            if (options.actions >= 0 ? index >= options.first + options.actions : Clock::now() >= stop)
                break;
            std::mt19937_64 random = ActionRandom(options.seed, index);
            int pick = static_cast<int>(random() % static_cast<uint64_t>(totalWeight));
            size_t kindIndex = 0;
            while (pick >= kinds[kindIndex].weight)
                pick -= kinds[kindIndex++].weight;
            std::unique_ptr<Action> action = kinds[kindIndex].make();
            // One action in four works on a card in the other slot.
            world.slot = random() % 4 == 0 ? kp7sim::Slot::Other : kp7sim::Slot::A;
            const int commands = action->Prepare(world, random);
            const std::vector<ChaosEvent> plan =
                soak::DrawChaos(random, commands, 2, world.sim.HasCard(world.slot));
            const Census quiet = Take();
            // A command that is never answered costs its time-out for every send: 5 s twice while a card is
            // written, 1 s four times otherwise. So each fault may cost up to 12 s (30 s for the download
            // engine's capped waits) plus as long as it lasts; the fault-free work gets 100 ms a command.
            int budgetSeconds = 10 + commands / 10;
            for (const ChaosEvent& e : plan)
                budgetSeconds += action->SecondsPerFault() + (e.lastsMs + 999) / 1000;

            soak::ChaosRunner chaos(world.sim, plan, world.cardFile.string(), world.slot);
            chaos.Start();
            const Clock::time_point began = Clock::now();
            bool stuck = false;
            const bool inTime = RunBounded(*action, world, chaos, std::chrono::seconds(budgetSeconds),
                                           std::chrono::seconds(60), stuck);
            const double took = std::chrono::duration<double>(Clock::now() - began).count();
            if (took / budgetSeconds > tally.slowest) {
                tally.slowest = took / budgetSeconds;
                tally.slowestText = std::string(action->Name()) + " " + std::to_string(took).substr(0, 5) + " s of " +
                                    std::to_string(budgetSeconds) + " s";
            }
            const std::vector<ChaosEvent> applied = chaos.Stop();

            std::vector<std::string> wrong;
            if (!inTime)
                wrong.push_back("did not end within " + std::to_string(budgetSeconds) + " s" +
                                (stuck ? " (still running a minute later)" : ""));
            bool cardMoved = false;
            for (const ChaosEvent& e : applied) {
                ++tally.faults[static_cast<size_t>(e.kind)];
                cardMoved = cardMoved || e.kind == soak::ChaosKind::CardOut || e.kind == soak::ChaosKind::HangUp;
            }
            soak::Verdict verdict;
            if (!stuck) {
                verdict = action->Check(world, cardMoved);
                wrong.insert(wrong.end(), verdict.wrong.begin(), verdict.wrong.end());
                if (world.PortHeld())
                    wrong.push_back("the port is still held");
                const Census after = Settle(quiet);
                if (after.fds != quiet.fds)
                    wrong.push_back("descriptors " + std::to_string(quiet.fds) + " -> " + std::to_string(after.fds));
                if (after.threads != quiet.threads)
                    wrong.push_back("threads " + std::to_string(quiet.threads) + " -> " +
                                    std::to_string(after.threads));
            }
            ++tally.actions;
            ++(verdict.ok ? tally.successes : tally.failures);
            ++tally.perKind[kindIndex][verdict.ok ? 0 : 1];
            if (world.OtherSlot())
                ++tally.otherSlot[verdict.ok ? 0 : 1];
            tally.violations += static_cast<long>(wrong.size());
            if (!wrong.empty() || options.verbose) {
                std::printf("%s action %ld %s%s: %s in %.2f s; faults:", wrong.empty() ? "ok" : "VIOLATION", index,
                            action->Name(), world.OtherSlot() ? " (other slot)" : "",
                            verdict.ok ? "succeeded" : "failed", took);
                for (const ChaosEvent& e : applied)
                    std::printf(" [%s]", soak::Describe(e).c_str());
                if (applied.empty())
                    std::printf(" none");
                std::printf("\n");
                for (const std::string& w : wrong)
                    std::printf("    %s\n", w.c_str());
                if (!wrong.empty())
                    std::printf("    replay: cardwright-soak --seed %llu --first %ld --actions 1\n",
                                static_cast<unsigned long long>(options.seed), index);
                std::fflush(stdout);
            }
            if (stuck) {
                std::printf("cardwright-soak: action %ld is stuck; stopping\n", index);
                std::fflush(stdout);
                _exit(1);
            }
        }

        const double ran = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("soak: %.0f s, seed %llu\n", ran, static_cast<unsigned long long>(options.seed));
        std::printf("actions %ld: successes %ld, reported failures %ld\n", tally.actions, tally.successes,
                    tally.failures);
        for (size_t k = 0; k < kinds.size(); ++k)
            std::printf("  %-13s %5ld ok %5ld failed\n", kinds[k].name, tally.perKind[k][0], tally.perKind[k][1]);
        std::printf("  of these, on a card in the other slot: %ld ok %ld failed\n", tally.otherSlot[0],
                    tally.otherSlot[1]);
        long injected = 0;
        for (long n : tally.faults)
            injected += n;
        std::printf("faults injected %ld:", injected);
        for (int k = 0; k < soak::kChaosKinds; ++k)
            std::printf(" %s %ld", soak::ChaosName(static_cast<soak::ChaosKind>(k)), tally.faults[static_cast<size_t>(k)]);
        std::printf("\nslowest against its budget: %s\n", tally.slowestText.c_str());
        std::printf("invariant violations %ld\n", tally.violations);
        status = tally.violations == 0 ? 0 : 1;
    }
    return status;
}
