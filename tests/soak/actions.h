// The work a soak runs through the station objects against the simulated KP7: polling ticks,
// identification, each card format, an option update card, log, packet-log and statistics uploads and
// a firmware download, each on a card in slot A or in the other slot. Each action prepares its card
// without faults, runs, and then checks what it claimed: a success must have the exact bytes (the card
// memory against the image written, the uploaded records against the card file, the downloaded blocks
// against the image) and a failure must leave no file.
#pragma once

#include "kp7sim.h"
#include "station/link_binding.h"
#include "base/prompts.h"
#include "support/kp7_sim.h"

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace soak {

// Answers every question with Yes (as --yes does) and counts what the program told.
class QuietPrompts : public cw::MessageOnlyPrompts {
public:
    cw::Answer message(const std::string& text, const std::string&, cw::Icon, cw::Buttons buttons) override
    {
        last = text;
        ++told;
        return buttons == cw::Buttons::Ok || buttons == cw::Buttons::OkCancel ? cw::Answer::Ok : cw::Answer::Yes;
    }

    std::string last;
    int told = 0;
};

// The simulated KP7 on COM7 with its card file, the link and card-number libraries from the build,
// and the folders the program writes to and reads update codes from.
struct World {
    static constexpr int kPort = cw::test::Kp7Sim::kPort;

    explicit World(const std::filesystem::path& binDir);
    bool Start(std::string& why);

    // Puts bytes in the card file and inserts it in `slot` (the other slot stays empty); empty bytes:
    // no card at all.
    void InsertCard(const std::vector<uint8_t>& bytes, bool present = true);
    // The card's memory from card offset `at`, as the programmer's window for `slot` shows it.
    std::vector<uint8_t> CardMemory(size_t count, size_t at = 0) const;
    bool OtherSlot() const { return slot == kp7sim::Slot::Other; }
    // True while the link still holds a port.
    bool PortHeld();

    kp7sim::Slot slot = kp7sim::Slot::A; // where the current action's card goes
    cw::test::Kp7Sim kp7; // the simulator and the temporary folder everything lives in
    kp7sim::Simulator& sim = kp7.sim;
    std::filesystem::path root, data, codes, cardFile;
    cw::Vlp vlp;
    cw::CardSeal seal;
    QuietPrompts prompts;
};

struct Verdict {
    bool ok = false;                // what the action reported
    std::vector<std::string> wrong; // invariants it broke
};

class Action {
public:
    virtual ~Action() = default;
    virtual const char* Name() const = 0;
    // Sets the card up (no faults on); the commands the action is expected to send.
    virtual int Prepare(World& world, std::mt19937_64& random) = 0;
    virtual void Run(World& world) = 0;
    // After the action ended and every fault was switched off; cardMoved: the card was out for a while.
    virtual Verdict Check(World& world, bool cardMoved) = 0;
    // Lets an action that waits on a long-running job give up its wait (the download).
    virtual void Release() {}
    // A download owns the programmer's port through the library's own thread: more time per fault.
    virtual int SecondsPerFault() const { return 12; }
};

// Every action kind, with its weight in the mix.
struct ActionKind {
    const char* name;
    int weight;
    std::unique_ptr<Action> (*make)();
};
const std::vector<ActionKind>& ActionKinds();

} // namespace soak
