// Faults the simulated programmer can be told to make, each for a number of replies (or until
// cleared) and optionally only for replies to one kind of command.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kp7sim {

enum class CommandKind { Any, Sync, Identity, MemData, MemoryRead, Program, Header, Block, Other };

enum class Fault {
    NoReply,        // say nothing
    BadCrc,         // reply with a CRC that does not match
    WrongSequence,  // reply with the other sequence bit
    Garbage,        // send a few stray bytes before the reply
    ReplyCode,      // reply with only the given code (e.g. 0xF3 for a block)
};
constexpr int kFaultCount = 5;

std::optional<CommandKind> ParseKind(std::string_view name);
std::optional<Fault> ParseFault(std::string_view name);

class FaultPlan {
public:
    static constexpr int kUntilCleared = -1;

    void Arm(Fault fault, int count, CommandKind only = CommandKind::Any, uint8_t code = 0);
    void Clear() { armed_ = {}; }
    // True when the fault applies to the reply to a command of this kind; uses up one of its count.
    bool Take(Fault fault, CommandKind kind);
    uint8_t Code() const { return armed_[static_cast<size_t>(Fault::ReplyCode)].code; }

private:
    struct Armed {
        int remaining = 0;
        CommandKind only = CommandKind::Any;
        uint8_t code = 0;
    };
    std::array<Armed, kFaultCount> armed_{};
};

} // namespace kp7sim
