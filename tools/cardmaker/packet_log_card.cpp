// Packet-log cards: the KP7 in logger mode records the traffic between a host and a validator as one
// byte stream that runs on through consecutive 1024-byte records.
#include "card_bytes.h"

#include <algorithm>
#include <functional>

namespace cardmaker {
namespace {

// VLP frames are written raw and rely on 0x7F standing only at a frame's start.
constexpr uint8_t kFrameStart = 0x7F;
// The ccTalk and MDB streams use escapes instead: 0x1E followed by a marker byte opens a section,
// and 0x1E as data is written twice. kHostMarker can therefore share the value of kFrameStart,
// because it counts as a marker only right after kEscape.
constexpr uint8_t kEscape = 0x1E;
constexpr uint8_t kHostMarker = 0x7F;
constexpr uint8_t kSlaveMarker = 0x7E;
constexpr uint8_t kTimeMarker = 0x7D;

// CRC-16 over a VLP frame's address, length and data: polynomial 0x8005, initial 0xFFFF, most
// significant bit first, no final XOR.
uint16_t VlpCrc(const Bytes& bytes, std::size_t from)
{
    uint16_t crc = 0xFFFF;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= static_cast<uint16_t>(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// The CRC starts at index 1, so the start byte stays out of it, and it goes in low byte first. The
// length byte counts only data, which must therefore stay below 256 bytes.
Bytes VlpFrame(uint8_t addressAndSequence, const Bytes& data)
{
    Bytes frame = {kFrameStart, addressAndSequence, static_cast<uint8_t>(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    const uint16_t crc = VlpCrc(frame, 1);
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

// A frame in which 0x7F stands only at the start needs no stuffing and reads back unambiguously.
bool Clean(const Bytes& frame)
{
    // The search runs to the end of the frame, so a CRC byte that happens to be 0x7F also rejects
    // it.
    return std::find(frame.begin() + 1, frame.end(), kFrameStart) == frame.end();
}

// Writes the clock as four bytes, lowest first, and moves it on by at least 1 ms. Values holding a
// 0x7F byte are skipped, since a reader would take it for a frame start: from 0x7E the clock
// passes over 0x7F and stops at 0x80. The skipped time stays in clockMs for later stamps.
void AppendTimeStamp(Bytes& stream, uint32_t& clockMs, bool flag)
{
    uint8_t b[4];
    do {
        ++clockMs;
        for (int k = 0; k < 4; ++k)
            b[k] = static_cast<uint8_t>(clockMs >> (8 * k));
    } while (std::find(b, b + 4, kFrameStart) != b + 4);
    // The flag takes the top bit of the last byte. Setting it after the check is harmless, as a
    // byte with bit 7 set cannot be 0x7F.
    b[3] = static_cast<uint8_t>(b[3] | (flag ? 0x80 : 0));
    stream.insert(stream.end(), b, b + 4);
}

// Draws a command and a reply until both frames are clean. Data bytes are drawn below 0x7F, but
// the CRC cannot be steered that way, hence the retry. The host frame's stamp carries the flag and
// the reply's does not.
void VlpExchange(Bytes& stream, Random& random, uint32_t& clockMs, uint8_t& sequence)
{
    static const uint8_t kCommands[] = {0x11, 0x07, 0x07, 0x07, 0x0A, 0x24, 0x30};
    Bytes command, reply;
    do {
        const uint8_t code = kCommands[random.below(sizeof kCommands)];
        command = {code};
        for (int i = random.below(4); i > 0; --i)
            command.push_back(static_cast<uint8_t>(random.below(0x7F)));
        // Command 0x11 forces the sequence bit on. This has to happen before the loop condition,
        // because the address byte goes into the CRC and so decides whether the frame is clean.
        if (code == 0x11)
            sequence = 0x80;
        reply = {static_cast<uint8_t>(random.below(10) ? 0xF0 : 0xF3)};
        for (int i = random.below(8); i > 0; --i)
            reply.push_back(static_cast<uint8_t>(random.below(0x7F)));
    } while (!Clean(VlpFrame(sequence | 0x01, command)) || !Clean(VlpFrame(sequence | 0x01, reply)));
    const Bytes host = VlpFrame(sequence | 0x01, command);
    stream.insert(stream.end(), host.begin(), host.end());
    AppendTimeStamp(stream, clockMs, true);
    clockMs += static_cast<uint32_t>(random.between(2, 15));
    const Bytes slave = VlpFrame(sequence | 0x01, reply);
    stream.insert(stream.end(), slave.begin(), slave.end());
    AppendTimeStamp(stream, clockMs, false);
    // The bit flips for the next exchange, so the address byte goes from 0x81 to 0x01 or back.
    sequence ^= 0x80;
    clockMs += static_cast<uint32_t>(random.between(20, 200));
}

// The bytes 05 1E 7F become 05 1E 1E 7F: the doubled 0x1E reads as data, and the 0x7F after it is
// no marker.
void AppendEscaped(Bytes& stream, const Bytes& bytes)
{
    for (uint8_t b : bytes) {
        if (b == kEscape)
            stream.push_back(kEscape);
        stream.push_back(b);
    }
}

// Markers must not go through AppendEscaped, which would double the 0x1E and turn the marker into
// data.
void AppendMarker(Bytes& stream, uint8_t marker)
{
    stream.push_back(kEscape);
    stream.push_back(marker);
}

// Unlike AppendTimeStamp this leaves the clock alone. The four value bytes are escaped, so a clock
// of 30 is written as 1E 1E 00 00 00 after the marker.
void AppendEscapedTime(Bytes& stream, uint32_t clockMs)
{
    AppendMarker(stream, kTimeMarker);
    Bytes value(4);
    for (int k = 0; k < 4; ++k)
        value[static_cast<std::size_t>(k)] = static_cast<uint8_t>(clockMs >> (8 * k));
    AppendEscaped(stream, value);
}

// Appends the checksum byte that makes the message's bytes sum to 0 modulo 256.
Bytes WithChecksum(Bytes message)
{
    uint8_t sum = 0;
    for (uint8_t b : message)
        sum = static_cast<uint8_t>(sum + b);
    // For the single byte 0x33 this appends 0xCD, and the two add up to 0x100.
    message.push_back(static_cast<uint8_t>(-sum));
    return message;
}

// The count runs from 0 to maxCount inclusive. The bytes are not filtered, so callers must write
// them with AppendEscaped.
Bytes RandomData(Random& random, int maxCount)
{
    Bytes data;
    for (int i = random.below(maxCount + 1); i > 0; --i)
        data.push_back(random.byte());
    return data;
}

// ccTalk: destination, length, source, header, data, checksum; the validator answers address 1.
void CcTalkExchange(Bytes& stream, Random& random, uint32_t& clockMs, uint8_t&)
{
    static const uint8_t kHeaders[] = {254, 159, 159, 159, 231, 154, 245, 242};
    const Bytes data = RandomData(random, 2);
    // The length byte counts the data alone. Header 254 without data gives 02 00 01 FE, and the
    // checksum is FF.
    Bytes host = {2, static_cast<uint8_t>(data.size()), 1, kHeaders[random.below(sizeof kHeaders)]};
    host.insert(host.end(), data.begin(), data.end());
    const Bytes reply = RandomData(random, 11);
    Bytes slave = {1, static_cast<uint8_t>(reply.size()), 2, 0};
    slave.insert(slave.end(), reply.begin(), reply.end());
    AppendMarker(stream, kHostMarker);
    // The checksum goes on before escaping, so it covers the plain bytes and is itself doubled if
    // it comes out as 0x1E.
    AppendEscaped(stream, WithChecksum(host));
    clockMs += static_cast<uint32_t>(random.between(5, 40));
    AppendMarker(stream, kSlaveMarker);
    AppendEscaped(stream, WithChecksum(slave));
    // One time entry closes the whole exchange here, whereas MdbExchange puts it between host and
    // slave.
    AppendEscapedTime(stream, clockMs);
    clockMs += static_cast<uint32_t>(random.between(50, 200));
}

// MDB bill validator at address 0x30: POLL, SETUP, BILL TYPE, ESCROW, STACKER; answers are data
// with a checksum, or a bare ACK.
void MdbExchange(Bytes& stream, Random& random, uint32_t& clockMs, uint8_t&)
{
    // Repeated entries weight the draw: 0x33 fills three of the seven places.
    static const uint8_t kCommands[] = {0x33, 0x33, 0x33, 0x31, 0x34, 0x35, 0x36};
    const uint8_t command = kCommands[random.below(sizeof kCommands)];
    Bytes host = {command};
    const Bytes data = RandomData(random, command == 0x34 ? 4 : 1);
    host.insert(host.end(), data.begin(), data.end());
    AppendMarker(stream, kHostMarker);
    AppendEscaped(stream, WithChecksum(host));
    clockMs += static_cast<uint32_t>(random.between(2, 10));
    AppendEscapedTime(stream, clockMs);
    AppendMarker(stream, kSlaveMarker);
    const Bytes reply = RandomData(random, 8);
    // An empty reply becomes a lone 0x00 with no checksum after it.
    AppendEscaped(stream, reply.empty() ? Bytes{0x00} : WithChecksum(reply));
    clockMs += static_cast<uint32_t>(random.between(25, 100));
}

using Exchange = std::function<void(Bytes&, Random&, uint32_t&, uint8_t&)>;

// The three functions share one signature, which is why two of them take a sequence they leave
// unnamed. VLP is also the result for a value outside the listed cases.
Exchange ExchangeFor(Protocol protocol)
{
    switch (protocol) {
    case Protocol::CcTalk:
        return CcTalkExchange;
    case Protocol::Mdb:
        return MdbExchange;
    case Protocol::Vlp:
        break;
    }
    return VlpExchange;
}

} // namespace

// Whole exchanges are generated until the stream is long enough, then it is cut to size, so the
// last one may stop in the middle of a frame. All draws come from one generator, so changing their
// order changes the card a seed gives.
Bytes MakePacketLogCard(const PacketCardOptions& options)
{
    Random random(options.seed);
    const std::size_t streamSize = static_cast<std::size_t>(options.records) * kRecordSize;
    Bytes stream;
    uint32_t clockMs = static_cast<uint32_t>(random.between(1000, 90000));
    uint8_t sequence = 0;
    const Exchange exchange = ExchangeFor(options.protocol);
    while (stream.size() < streamSize)
        exchange(stream, random, clockMs, sequence);
    stream.resize(streamSize);

    // One record for the header comes before the stream, and the rest stays 0xFF. With one
    // 1024-byte record the stream ends at 2048 and the card is filled up to 8192; from eight
    // records on the card is larger than that.
    Bytes card(std::max<std::size_t>(streamSize + kRecordSize, 8192), 0xFF);
    // The header record starts from zeros, not 0xFF, before PutLogHeader writes to it.
    std::fill(card.begin(), card.begin() + kRecordSize, 0);
    const Counters counters{kFormattedCapacity, 0, 0, static_cast<uint32_t>(options.records)};
    PutLogHeader(card, 0, "99999 KRV CARD", kPacketLogClass, counters, options.creationTime, {});
    std::copy(stream.begin(), stream.end(), card.begin() + kRecordSize);
    return card;
}

} // namespace cardmaker
