// The faults one soak action meets: drawn from the action's seed before it starts, each switched on in
// the simulated programmer once it has received a given number of commands of the action, and the
// lasting ones (delay, stall, hang-up, card out) switched off again after a while.
#pragma once

#include "kp7sim.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace soak {

enum class ChaosKind { Silence, BadCrc, WrongSequence, Garbage, ReplyCode, Delay, Stall, HangUp, CardOut };
constexpr int kChaosKinds = 9;
const char* ChaosName(ChaosKind kind);

struct ChaosEvent {
    ChaosKind kind = ChaosKind::Silence;
    int afterCommands = 0;  // of this action, before it is switched on
    int count = 1;          // replies it spoils (the reply faults)
    kp7sim::CommandKind only = kp7sim::CommandKind::Any;
    uint8_t code = 0;       // ReplyCode
    int delayMs = 0;        // Delay: added to each reply
    int lastsMs = 0;        // Delay, Stall, HangUp, CardOut: switched off after this long
};

std::string Describe(const ChaosEvent& event);

// Up to `most` events for an action expected to take about `commands` commands.
std::vector<ChaosEvent> DrawChaos(std::mt19937_64& random, int commands, int most, bool allowCardOut);

// Applies a plan on a thread of its own while an action runs. Stop() switches every lasting fault off,
// puts the programmer back on its port and the card back in its slot, and returns how many events
// were switched on.
class ChaosRunner {
public:
    ChaosRunner(kp7sim::Simulator& sim, std::vector<ChaosEvent> plan, std::string cardFile, kp7sim::Slot slot);
    ~ChaosRunner();
    ChaosRunner(const ChaosRunner&) = delete;
    ChaosRunner& operator=(const ChaosRunner&) = delete;

    void Start();
    std::vector<ChaosEvent> Stop();
    // Lets a hung action go: every fault off now, the programmer reading and plugged in.
    void Release();

private:
    void Run();
    void SwitchOn(const ChaosEvent& event);
    void Restore();

    kp7sim::Simulator& sim_;
    std::vector<ChaosEvent> plan_;
    std::string cardFile_;
    kp7sim::Slot slot_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    int base_ = 0;
    std::vector<ChaosEvent> applied_;
    bool hungUp_ = false;
    bool cardOut_ = false;
};

} // namespace soak
