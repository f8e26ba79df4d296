#include "reports/packet_log_decode.h"

#include <array>
#include <charconv>

namespace cw {
namespace {

constexpr std::uint8_t kFrameStart = 0x7F;
constexpr std::uint8_t kSequenceRuleCode = 0x7E; // a first data byte that switches VLP to the sequence bit
constexpr std::uint8_t kEscape = 0x1E;
constexpr std::uint8_t kHostMarker = 0x7F;
constexpr std::uint8_t kSlaveMarker = 0x7E;
constexpr std::uint8_t kTimeMarker = 0x7D;
constexpr std::uint8_t kHostAddress = 0x01; // the first byte a slave message to the host starts with

constexpr std::string_view kHost = "Host ";
constexpr std::string_view kSlave = "Slave";
constexpr std::string_view kArrow = " -> ";
constexpr std::string_view kLineEnd = "\r\n";
// 53 dashes, then the words.
constexpr std::string_view kVlpTimeLead = "-----------------------------------------------------time stamp ";
// 104 dashes above every host message of the escaped modes.
constexpr std::string_view kHostRule = "--------------------------------------------------------"
                                       "------------------------------------------------";
constexpr std::string_view kTimeWords = " time stamp ";
constexpr std::string_view kMilliseconds = "mS";

// "7F " for every byte value: two upper-case digits and a space.
constexpr std::array<char, 256 * 3> kHexForms = [] {
    std::array<char, 256 * 3> forms{};
    constexpr char digits[] = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
        forms[b * 3] = digits[b >> 4];
        forms[b * 3 + 1] = digits[b & 15];
        forms[b * 3 + 2] = ' ';
    }
    return forms;
}();

void appendHex(std::string& out, std::uint8_t b)
{
    out.append(&kHexForms[b * 3u], 3);
}

void appendDecimal(std::string& out, std::uint32_t value)
{
    char digits[10];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Bit 7 of the last byte is not part of the value.
std::uint32_t timeStampValue(const std::uint8_t b[4])
{
    return b[0] | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3] & 0x7Fu} << 24;
}

void appendTimeText(std::string& out, std::uint32_t value)
{
    out += kTimeWords;
    appendDecimal(out, value);
    out += kMilliseconds;
}

void appendHostStart(std::string& out)
{
    out += kLineEnd;
    out += kHostRule;
    out += kLineEnd;
    out += kHost;
    out += kArrow;
}

void appendSlaveStart(std::string& out)
{
    out += kLineEnd;
    out += kSlave;
    out += kArrow;
}

} // namespace

PacketLogMode packetLogMode(int displayType)
{
    switch (displayType) {
    case 1: return PacketLogMode::Vlp;
    case 2: return PacketLogMode::CcTalk;
    case 3: return PacketLogMode::Mdb;
    default: return PacketLogMode::Raw;
    }
}

std::optional<PacketLogMode> packetLogModeNamed(std::string_view name)
{
    if (name == "vlp")
        return PacketLogMode::Vlp;
    if (name == "cct")
        return PacketLogMode::CcTalk;
    if (name == "mdb")
        return PacketLogMode::Mdb;
    if (name == "raw")
        return PacketLogMode::Raw;
    return std::nullopt;
}

PacketLogDecoder::PacketLogDecoder(std::span<const std::uint8_t> data, PacketLogMode mode) : data_(data), mode_(mode)
{
}

bool PacketLogDecoder::decodeSome(std::string& out, std::size_t budget)
{
    if (finished_)
        return false;
    const std::size_t stop = budget >= data_.size() - pos_ ? data_.size() : pos_ + budget;
    switch (mode_) {
    case PacketLogMode::Vlp: decodeVlp(out, stop); break;
    case PacketLogMode::CcTalk:
    case PacketLogMode::Mdb: decodeEscaped(out, stop); break;
    case PacketLogMode::Raw: decodeRaw(out, stop); break;
    }
    if (pos_ >= data_.size())
        end();
    return !finished_;
}

// One record: 0x7F, address with the sequence bit, length L, L data bytes, two CRC bytes, then a
// four-byte time stamp. A 0x7F inside the frame ends it early (n becomes the bytes shown minus one, and
// the time stamp is read from there). The scan goes on one byte past the frame's end, so all but the
// first time stamp byte are scanned again for a frame start. A frame is shown when at least the first byte
// of its time stamp is in the data.
void PacketLogDecoder::decodeVlp(std::string& out, std::size_t stop)
{
    const std::size_t size = data_.size();
    while (pos_ < stop) {
        const std::size_t p = pos_;
        if (data_[p] != kFrameStart) {
            ++pos_;
            continue;
        }
        // A frame that runs past the data ends the decode: no later frame can fit either.
        if (p + 2 >= size || p + data_[p + 2] + 5 >= size)
            return end();
        std::size_t n = data_[p + 2] + 5u;
        if (data_[p + 3] == kSequenceRuleCode)
            sequenceRule_ = true;
        const std::uint8_t sequence = data_[p + 1] & 0x80;
        const bool slave = sequenceRule_ ? sequence == previousSequence_ : (data_[p + 3] & 0xF0) == 0xF0;
        previousSequence_ = sequence;

        out += slave ? kSlave : kHost;
        out += kArrow;
        for (std::size_t shown = 1; shown <= n; ++shown) {
            appendHex(out, data_[p + shown - 1]);
            if (data_[p + shown] == kFrameStart) {
                n = shown - 1;
                break;
            }
        }
        out += kLineEnd;
        if (slave) {
            // The card image holds zeros past its valid bytes: a time stamp cut off by the end of the data
            // reads its missing bytes as 0.
            std::uint8_t stamp[4] = {};
            for (std::size_t i = 0; i < 4 && p + n + i < size; ++i)
                stamp[i] = data_[p + n + i];
            out += kVlpTimeLead;
            appendDecimal(out, timeStampValue(stamp));
            out += kMilliseconds;
            out += kLineEnd;
        }
        pos_ = p + n + 1;
    }
}

// The marker table of the escaped stream: after 0x1E, 0x7F, 0x7E and 0x7D are markers, 0x1E is one data
// byte of that value, and any other byte is dropped with the byte after it read as a marker again.
void PacketLogDecoder::decodeEscaped(std::string& out, std::size_t stop)
{
    const bool ccTalk = mode_ == PacketLogMode::CcTalk;
    while (pos_ < stop && !finished_) {
        const std::uint8_t b = data_[pos_++];
        if (!markerPhase_) {
            if (b == kEscape)
                markerPhase_ = true;
            else
                ccTalk ? ccTalkByte(out, b) : mdbByte(out, b);
            continue;
        }
        switch (b) {
        case kHostMarker:
            markerPhase_ = false;
            direction_ = Direction::Host;
            message_ = Message::Other;
            hostSeen_ = true;
            pending_ = Pending::HostStart;
            break;
        case kSlaveMarker:
            markerPhase_ = false;
            direction_ = Direction::Slave;
            message_ = Message::SlaveStart;
            pending_ = Pending::SlaveStart;
            break;
        case kTimeMarker:
            markerPhase_ = false;
            if (ccTalk) {
                direction_ = Direction::Time;
            } else {
                std::uint32_t value = 0;
                if (!readTimeStamp(value, 0, 0))
                    return end();
                timeText_.clear();
                appendTimeText(timeText_, value);
            }
            break;
        case kEscape:
            markerPhase_ = false;
            ccTalk ? ccTalkByte(out, b) : mdbByte(out, b);
            break;
        default:
            break; // dropped; still in the marker phase
        }
    }
}

void PacketLogDecoder::ccTalkByte(std::string& out, std::uint8_t b)
{
    if (message_ == Message::SlaveStart) {
        message_ = Message::Other;
        if (hostSeen_) {
            if (b != kHostAddress)
                return; // dropped: the slave line begins with the next byte
            hostSeen_ = false;
        }
    }
    switch (direction_) {
    case Direction::Host:
        appendHostStart(out);
        appendHex(out, b);
        break;
    case Direction::Slave:
        appendSlaveStart(out);
        appendHex(out, b);
        break;
    case Direction::Time: {
        std::uint32_t value = 0;
        if (!readTimeStamp(value, 1, b))
            return end();
        appendTimeText(out, value);
        break;
    }
    case Direction::None:
        appendHex(out, b);
        break;
    }
    direction_ = Direction::None;
}

void PacketLogDecoder::mdbByte(std::string& out, std::uint8_t b)
{
    switch (pending_) {
    case Pending::HostStart:
        appendHostStart(out);
        break;
    case Pending::SlaveStart:
        out += timeText_;
        appendSlaveStart(out);
        break;
    case Pending::None:
        break;
    }
    pending_ = Pending::None;
    appendHex(out, b);
}

// A value byte of a time stamp: 0x1E stands before a byte and is skipped. False when the data ends first.
bool PacketLogDecoder::takeValueByte(std::uint8_t& b)
{
    if (pos_ >= data_.size())
        return false;
    b = data_[pos_++];
    if (b != kEscape)
        return true;
    if (pos_ >= data_.size())
        return false;
    b = data_[pos_++];
    return true;
}

// The four value bytes of a time stamp, of which the first alreadyRead (0 or 1, that one being `first`)
// came through the data byte path.
bool PacketLogDecoder::readTimeStamp(std::uint32_t& value, int alreadyRead, std::uint8_t first)
{
    std::uint8_t b[4] = {first, 0, 0, 0};
    for (int k = alreadyRead; k < 4; ++k)
        if (!takeValueByte(b[k]))
            return false;
    value = timeStampValue(b);
    return true;
}

void PacketLogDecoder::decodeRaw(std::string& out, std::size_t stop)
{
    out.reserve(out.size() + (stop - pos_) * 3);
    for (; pos_ < stop; ++pos_)
        appendHex(out, data_[pos_]);
}

std::string decodePacketLog(std::span<const std::uint8_t> data, PacketLogMode mode)
{
    std::string text;
    PacketLogDecoder decoder(data, mode);
    while (decoder.decodeSome(text, data.size() + 1)) {
    }
    return text;
}

} // namespace cw
