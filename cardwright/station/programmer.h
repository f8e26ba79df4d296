// The conversations with the KP7: checking the programmer and its slots, reading card memory and
// identifying the card in slot A. Each operation holds the port in a PortSession for its few commands.
// They run on the programmer worker thread and return plain results; the user-interface thread applies
// them to the wizard.
#pragma once

#include "station/card_identity.h"
#include "station/link_binding.h"
#include "station/port_failure.h"
#include "station/port_session.h"
#include "base/prompts.h"
#include "station/wizard_state.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cw {

struct SlotFlags {
    int16_t slotACard = 0;
    int16_t otherSlotCard = 0;
};

// The memory window of the card to read: slot A's when it holds a card, else the other slot's; nothing
// when neither slot holds one.
std::optional<uint32_t> cardBase(SlotFlags cards);

struct CheckResult {
    bool ok = false;
    SlotFlags cardSlots;
    std::optional<PortFailure> portFailure; // why the port did not open, when it did not
};

// Which raw buffer the counters of cardHeader go to when the identification is applied.
enum class CounterSource { None, Log, Statistics };

// What IdentifyCard found; applied to the window and the program-wide sets by applyIdentification.
struct Identification {
    bool ok = false;
    std::optional<std::string> label;       // empty: the label stays as it was
    std::vector<std::string> functions;     // captions for optionSelect(0..7)
    CardBlock cardHeader{};                 // for a statistics card, the header of its record area
    std::optional<bool> packetLogCard;      // VlpCct_log_card, set for log cards only
    CounterSource counters = CounterSource::None;
    CardRecords records; // what the card holds that a write would erase
};

constexpr int minimumFirmware = 103;

class Programmer {
public:
    Programmer(Vlp& vlp, Prompts& prompts, int port) : vlp_(vlp), prompts_(prompts), port_(port) {}

    CheckResult CheckProgrammer();
    Identification IdentifyCard(SlotFlags cards);
    // Eight reads of 128 bytes; nothing when a read is not answered OK, so fill bytes never pass for data.
    std::optional<CardBlock> ReadCardBlock(uint32_t address);

    // Opens the port and sends SYNC (PortSession::sync); the session comes back closed when either fails.
    // A port that does not open is looked into when failure is given.
    PortSession openAndSync(std::optional<PortFailure>* failure = nullptr);

private:
    bool command(std::span<const uint8_t> data, VlpRecord* reply = nullptr);
    Identification identifyHeader(const CardBlock& header, uint32_t base);

    Vlp& vlp_;
    Prompts& prompts_;
    int port_;
};

// The firmware version in characters 7 to 9 of the identity text (leading digits; none gives 0).
int firmwareVersion(const std::string& identity);

// The page-0 label, function list and counter source for a card of the given kind; block is the header
// block, or for a statistics card the header of its record area.
Identification describeCard(CardKind kind, const CardBlock& block);

// The result for a card whose header could not be read: it is not guessed at.
Identification unreadableCard();

} // namespace cw
