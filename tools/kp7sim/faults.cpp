/*
 * Turns fault and command names into enum values and keeps, for each fault, how many more replies
 * it applies to and to which kind of command.
 */
#include "faults.h"

#include <utility>

namespace kp7sim {

namespace {

template <typename T, size_t N>
std::optional<T> Lookup(const std::pair<std::string_view, T> (&table)[N], std::string_view name)
{
    for (const auto& [text, value] : table)
        if (text == name)
            return value;
    return std::nullopt;
}

const std::pair<std::string_view, CommandKind> kKinds[] = {
    {"any", CommandKind::Any},          {"sync", CommandKind::Sync},       {"identity", CommandKind::Identity},
    {"memdata", CommandKind::MemData},  {"read", CommandKind::MemoryRead}, {"program", CommandKind::Program},
    {"header", CommandKind::Header},    {"block", CommandKind::Block},     {"other", CommandKind::Other},
};

const std::pair<std::string_view, Fault> kFaults[] = {
    {"silent", Fault::NoReply},         {"badcrc", Fault::BadCrc}, {"wrongseq", Fault::WrongSequence},
    {"garbage", Fault::Garbage},        {"code", Fault::ReplyCode},
};

} // namespace

std::optional<CommandKind> ParseKind(std::string_view name) { return Lookup(kKinds, name); }

std::optional<Fault> ParseFault(std::string_view name) { return Lookup(kFaults, name); }

// Arming replaces what the fault had before, count included; a count of 0 switches it off.
void FaultPlan::Arm(Fault fault, int count, CommandKind only, uint8_t code)
{
    armed_[static_cast<size_t>(fault)] = Armed{count, only, code};
}

bool FaultPlan::Take(Fault fault, CommandKind kind)
{
    Armed& armed = armed_[static_cast<size_t>(fault)];
    // A reply to another kind uses up nothing: armed with count 2 for Block, a Sync leaves 2, and
    // two Blocks take it to 0.
    if (armed.remaining == 0 || (armed.only != CommandKind::Any && armed.only != kind))
        return false;
    // Negative counts, such as kUntilCleared, are not counted down.
    if (armed.remaining > 0)
        --armed.remaining;
    return true;
}

} // namespace kp7sim
