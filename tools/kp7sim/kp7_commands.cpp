// The programmer's command set: SYNC, identity query, MEM DATA query, memory read, and the write
// dialogue (program command, header data, block data) that stores a card image on a card.
#include "kp7sim.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace kp7sim {

namespace {

constexpr size_t kBlockSize = vlp::protocol::kCardBlockLength;
constexpr auto kProgramCardCommand = vlp::protocol::Program(vlp::protocol::kProgramCard);
constexpr int kTargetSlotByte = 17;  // image header: 0 the other slot, 2 slot A

struct Location {
    Slot slot;
    uint32_t offset;
};

// Finds the slot whose window holds the whole range, not just its first byte: 0x01300010 is offset
// 0x10 in slot A, while 128 bytes from 0x01AFFFC0 would pass the window's end and give nothing.
// The base is compared first because the unsigned subtraction would wrap below it.
std::optional<Location> Locate(uint32_t address, size_t count)
{
    for (const auto& [base, slot] : {std::pair{kSlotABase, Slot::A}, std::pair{kOtherSlotBase, Slot::Other}})
        if (address >= base && address - base + count <= kWindowSize)
            return Location{slot, address - base};
    return std::nullopt;
}

} // namespace

CommandKind Simulator::Classify(const uint8_t* data, size_t length) const
{
    using namespace vlp::protocol;
    if (IsCommand(kSyncCommand, data, length))
        return CommandKind::Sync;
    if (IsCommand(kIdentityQuery, data, length))
        return CommandKind::Identity;
    if (IsCommand(kMemDataQuery, data, length))
        return CommandKind::MemData;
    if (IsCommand(kMemoryReadPrefix, data, length, MemoryRead(0).size()))
        return CommandKind::MemoryRead;
    if (IsCommand(kProgramCardCommand, data, length))
        return CommandKind::Program;
    // Header and block data carry no command code; the length and the state of the dialogue tell
    // them apart. Outside a dialogue a command of this length is Other and goes to the command
    // handler.
    if (length == kBlockSize && dialogue_.awaitingHeader)
        return CommandKind::Header;
    if (length == kBlockSize && dialogue_.blocksLeft > 0)
        return CommandKind::Block;
    return CommandKind::Other;
}

void Simulator::Answer(CommandKind kind, const uint8_t* data, size_t length)
{
    switch (kind) {
    case CommandKind::Sync:
        // SYNC abandons a write dialogue left open.
        dialogue_ = {};
        return SendReply({kReplyOk});
    case CommandKind::Identity:
        return ReplyIdentity();
    case CommandKind::MemData:
        return ReplyMemData();
    case CommandKind::MemoryRead:
        return ReplyMemoryRead(data);
    case CommandKind::Program:
        dialogue_ = {};
        dialogue_.awaitingHeader = true;
        return SendReply({kReplyOk});
    case CommandKind::Header:
        return ReplyHeader(data, length);
    case CommandKind::Block:
        return ReplyBlock(data, length);
    case CommandKind::Any:
    case CommandKind::Other:
        break;
    }
    const CommandHandler handler = commandHandler_;  // the handler may replace itself
    // True from the handler means it dealt with the command, even by staying silent.
    if (!handler || !handler(*this, data, length))
        SendReply({kReplyUnknown});
}

void Simulator::ReplyIdentity()
{
    char text[16];
    std::snprintf(text, sizeof text, "KP7 v %03d", firmwareVersion_);
    // The fill sets the status byte; the text then overwrites the rest without its terminator, so
    // version 103 gives ten bytes.
    std::vector<uint8_t> reply(1 + std::strlen(text), kReplyOk);
    std::memcpy(reply.data() + 1, text, reply.size() - 1);
    SendReply(reply);
}

void Simulator::ReplyMemData()
{
    // Bit 0 is the other slot and bit 1 slot A, so two cards give 3.
    const uint8_t slots = static_cast<uint8_t>((otherSlot_.HasCard() ? 0x01 : 0) | (slotA_.HasCard() ? 0x02 : 0));
    SendReply({kReplyOk, slots});
}

void Simulator::ReplyMemoryRead(const uint8_t* data)
{
    const uint32_t address = static_cast<uint32_t>(data[4]) << 24 | static_cast<uint32_t>(data[5]) << 16 |
                             static_cast<uint32_t>(data[6]) << 8 | data[7];
    // The address is judged before the card, so a bad address is reported as such even with an
    // empty slot.
    const auto location = Locate(address, kBlockSize);
    if (!location)
        return SendReply({kReplyBadParam});
    const CardSlot& card = SlotOf(location->slot);
    if (!card.HasCard())
        return SendReply({kReplyNoCard});
    std::vector<uint8_t> reply{kReplyOk};
    const std::vector<uint8_t> bytes = card.Read(location->offset, kBlockSize);
    reply.insert(reply.end(), bytes.begin(), bytes.end());
    SendReply(reply);
}

std::vector<uint8_t> Simulator::ReadMemory(uint32_t address, size_t count) const
{
    // The mutex is recursive, so a command handler may call this while the serving thread already
    // holds it.
    std::lock_guard lock(mutex_);
    const auto location = Locate(address, count);
    if (!location || !SlotOf(location->slot).HasCard())
        return {};
    return SlotOf(location->slot).Read(location->offset, count);
}

void Simulator::ReplyHeader(const uint8_t* data, size_t /*length*/)
{
    // Cleared before the checks: after a refused header the host has to send the program command
    // again.
    dialogue_.awaitingHeader = false;
    const uint8_t target = data[kTargetSlotByte];
    if (target != 0 && target != 2)
        return SendReply({kReplyBadParam});
    dialogue_.target = target == 2 ? Slot::A : Slot::Other;
    if (!SlotOf(dialogue_.target).HasCard())
        return SendReply({kReplyNoCard});
    // Block count, low byte first: 40 01 is 0x0140, or 320 blocks.
    dialogue_.blocksLeft = data[0] | data[1] << 8;
    dialogue_.nextBlock = 0;
    SendReply({kReplyOk});
}

void Simulator::ReplyBlock(const uint8_t* data, size_t length)
{
    const uint32_t offset = static_cast<uint32_t>(dialogue_.nextBlock) * kBlockSize;
    // Advanced before the checks, so a refused block still uses up its place and the next one goes
    // to the following offset.
    --dialogue_.blocksLeft;
    ++dialogue_.nextBlock;
    CardSlot& card = SlotOf(dialogue_.target);
    // The card can be removed between blocks.
    if (!card.HasCard())
        return SendReply({kReplyNoCard});
    if (offset + length > kWindowSize || !card.Write(offset, data, length))
        return SendReply({kReplyBadParam});
    SendReply({kReplyOk});
}

} // namespace kp7sim
