/*
 * Talks to the KP7 in short conversations and turns its replies into plain results.
 * CheckProgrammer and IdentifyCard each take a session from openAndSync, give up when it comes
 * back closed, and let its destructor close the port on return. ReadCardBlock opens nothing
 * itself, so its caller must already hold an open session. Describing a card needs no link:
 * describeCard works from the kind and the block alone.
 */
#include "station/programmer.h"

#include "base/titles.h"

#include <cctype>

namespace cw {

namespace {

constexpr int readChunk = static_cast<int>(vlp::protocol::kCardBlockLength);

std::string replyText(const VlpRecord& reply)
{
    std::string text;
    // Text starts at data[1], so a reply of length 0 or 1 gives an empty string.
    for (int i = 1; i < reply.length; ++i)
        text.push_back(static_cast<char>(reply.data[i]));
    return text;
}

const char* const damagedHeader = "The card header is damaged, so its records cannot be uploaded.";

std::string countLabel(const std::string& prefix, const CardLogHeader& counters)
{
    if (headerIsDamaged(counters))
        return prefix + damagedHeader;
    return prefix + "Card contains " + std::to_string(counters.recordCount) + " records";
}

} // namespace

int firmwareVersion(const std::string& identity)
{
    int version = 0;
    // The digits 103 build up as 1, 10, 103; the first non-digit or the end of the text stops the
    // number.
    for (size_t i = 6; i < 9 && i < identity.size() && std::isdigit(static_cast<unsigned char>(identity[i])); ++i)
        version = version * 10 + (identity[i] - '0');
    return version;
}

bool Programmer::command(std::span<const uint8_t> data, VlpRecord* reply)
{
    const VlpRecord answer = vlp_.Command(makeCommand(data));
    // The reply is handed over even when it is not OK, so callers must test the result before
    // using it.
    if (reply)
        *reply = answer;
    return replyIsOk(answer);
}

std::optional<uint32_t> cardBase(SlotFlags cards)
{
    if (cards.slotACard == 1)
        return slotABase;
    if (cards.otherSlotCard == 1)
        return otherSlotBase;
    return std::nullopt;
}

PortSession Programmer::openAndSync(std::optional<PortFailure>* failure)
{
    PortSession port(vlp_, port_);
    if (!port.isOpen()) {
        if (failure)
            *failure = diagnosePort(port_);
    } else if (!port.sync()) {
        // A SYNC without an OK leaves failure unset, since the port itself did open.
        port.close();
    }
    return port;
}

CheckResult Programmer::CheckProgrammer()
{
    CheckResult failed;
    const PortSession port = openAndSync(&failed.portFailure);
    if (!port.isOpen())
        return failed;
    VlpRecord reply;
    if (!command(vlp::protocol::kIdentityQuery, &reply))
        return {};
    const std::string identity = replyText(reply);
    // A text shorter than three characters compares unequal, so an empty identity is refused here
    // too.
    if (identity.compare(0, 3, "KP7") != 0)
        return {};
    if (firmwareVersion(identity) < minimumFirmware) {
        prompts_.message("KP7 Firmware " + identity + " does not support this function. Please update to >= 1.03",
                         programTitle, Icon::Warning);
        return {};
    }
    // An OK without the slot byte says nothing about the slots.
    if (!command(vlp::protocol::kMemDataQuery, &reply) || reply.length < 2) {
        prompts_.message("No Ok response to MEM DATA command", productTitle, Icon::Warning);
        return {};
    }
    CheckResult result{true, {}, {}};
    // Bit 0 is the other slot and bit 1 is slot A: 0x02 gives slotACard 1 and otherSlotCard 0.
    result.cardSlots.otherSlotCard = reply.data[1] & 0x01;
    result.cardSlots.slotACard = (reply.data[1] >> 1) & 0x01;
    return result;
}

std::optional<CardBlock> Programmer::ReadCardBlock(uint32_t address)
{
    CardBlock block{};
    for (int part = 0; part < static_cast<int>(block.size()) / readChunk; ++part) {
        // Part 3, for example, is read from address + 384 and lands at offset 384 of the block.
        const uint32_t a = address + static_cast<uint32_t>(part * readChunk);
        VlpRecord reply;
        // An OK that carries less than the 128 bytes asked for is no read: the rest would be fill.
        if (!command(vlp::protocol::MemoryRead(a), &reply) || reply.length < 1 + readChunk)
            return std::nullopt;
        std::copy(reply.data + 1, reply.data + 1 + readChunk, block.begin() + part * readChunk);
    }
    return block;
}

Identification Programmer::IdentifyCard(SlotFlags cards)
{
    // This must live until the function returns, because its destructor closes the port that the
    // reads below use.
    const PortSession port = openAndSync();
    if (!port.isOpen())
        return {};
    const std::optional<uint32_t> base = cardBase(cards);
    if (!base)
        return {};
    const std::optional<CardBlock> header = ReadCardBlock(*base);
    return header ? identifyHeader(*header, *base) : unreadableCard();
}

Identification Programmer::identifyHeader(const CardBlock& header, uint32_t base)
{
    const CardKind kind = classifyCard(header);
    if (kind != CardKind::Statistics)
        return describeCard(kind, header);
    // A statistics card is described from the header of its record area, so a second block is read
    // while the port is still held.
    const std::optional<CardBlock> area = ReadCardBlock(base + statsAreaOffset);
    return area ? describeCard(kind, *area) : unreadableCard();
}

// ok stays false, but unlike a default Identification this one carries a label.
Identification unreadableCard()
{
    Identification id;
    id.label = "Card could not be read";
    return id;
}

Identification describeCard(CardKind kind, const CardBlock& block)
{
    Identification id;
    id.ok = true;
    id.cardHeader = block;
    FunctionList list = FunctionList::Standard;
    switch (kind) {
    case CardKind::Log:
    case CardKind::PacketLog: {
        const CardLogHeader counters = parseCardLogHeader(block);
        id.packetLogCard = kind == CardKind::PacketLog;
        // Set even for a damaged header, so an upload still accepts the card as a log card and
        // then makes its own damage check.
        id.counters = CounterSource::Log;
        id.label = countLabel(std::string(kind == CardKind::PacketLog ? "VLP/CCT packet " : "") +
                                  "Log Data Card found. ",
                              counters);
        if (counters.recordCount > 0 && !headerIsDamaged(counters)) {
            list = FunctionList::Log;
            id.records = {kind == CardKind::PacketLog ? "packet-log" : "audit-log", counters.recordCount};
        }
        break;
    }
    case CardKind::Statistics: {
        if (!isStatsRecordArea(block)) {
            // counters stays None here, so a statistics upload refuses this card although ok is
            // true.
            id.label = std::string("Statistics collection card found. ") + damagedHeader;
            break;
        }
        const CardLogHeader counters = parseCardLogHeader(block);
        id.counters = CounterSource::Statistics;
        id.label = countLabel("Statistics collection card found. ", counters);
        // An undamaged statistics card gets its own function list even with no records, whereas an
        // empty log card keeps the standard one.
        if (!headerIsDamaged(counters)) {
            list = FunctionList::Statistics;
            if (counters.recordCount > 0)
                id.records = {"statistics", counters.recordCount};
        }
        break;
    }
    case CardKind::Initialisation: id.label = "Initialisation Card found"; break;
    case CardKind::Update: id.label = "Update Card found"; break;
    case CardKind::OptionUpdate: id.label = "Option Update Card found"; break;
    // No label is set, yet ok is true and the standard functions are still offered.
    case CardKind::OtherWritten: break;
    case CardKind::Blank: id.label = "Blank Card Found"; break;
    }
    id.functions = functionCaptions(list);
    return id;
}

} // namespace cw
