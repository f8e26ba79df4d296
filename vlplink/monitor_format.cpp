/*
 * Turns the raw bytes of one write or one received frame into the text of a log entry, touching
 * neither the file nor the clock: the caller passes in the sequence number, the time and the
 * elapsed milliseconds. Both entry builders wrap the bytes in a FrameView, and AddFrameLines
 * prints the bracket line and then the fields, checking each offset against the bytes present.
 * They differ in their heading lines and in how byte 3 reads, as a command when sent and as a
 * generic reply when received. For a reply to a poll, the event texts are worked out first and end
 * up on the data line.
 */
#include "vlplink/monitor_format.h"

#include <algorithm>
#include <cstdio>

namespace vlp {

namespace {

constexpr char kEol[] = "\r\n";

// Two digits and the terminating zero fill the buffer exactly.
std::string Hex(uint8_t byte)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02x", byte);
    return text;
}

void AddLine(std::string& out, const std::string& line)
{
    out += line;
    out += kEol;
}

// A field line: the label padded to 20 characters and the byte in hex.
void AddField(std::string& out, const char* label, uint8_t byte, const char* suffix = "")
{
    // The longest command name has 31 characters, so 20 + 2 + 31 and the terminating zero take 54
    // of the 64 bytes; snprintf would cut off a longer suffix.
    char line[64];
    std::snprintf(line, sizeof line, "%-20s%02x%s", label, byte, suffix);
    AddLine(out, line);
}

std::string Bracket(const uint8_t* bytes, size_t count)
{
    std::string line = "[";
    for (size_t i = 0; i < count; ++i)
        line += Hex(bytes[i]) + " ";
    return line + "]";
}

// Data bytes 1 to L-1 of a frame (from offset 4), each in hex with a comma, within the first count bytes.
std::string DataList(const uint8_t* bytes, size_t count, size_t length)
{
    std::string list;
    // Offset length + 3 is the first CRC byte, so the list stops before it. With a length of 3 it
    // shows offsets 4 and 5; if only 5 bytes are present, just offset 4.
    for (size_t i = 4; i < std::min(count, length + 3); ++i)
        list += Hex(bytes[i]) + ",";
    return list;
}

std::string Elapsed(const char* label, int64_t ms) { return label + std::to_string(ms) + " ms"; }

struct Event {
    uint8_t code;
    const char* text;
    bool withValue;
};

constexpr Event kEvents[] = {
    {0xCC, "STACKING,", false},           {0xE1, "NOTE CLEARED FRONT ", true},
    {0xE2, "NOTE CLEARED CASH BOX ", true}, {0xE3, "CASH BOX OPEN,", false},
    {0xE4, "CASH BOX CLOSED,", false},    {0xE6, "FRAUD ATTEMPT ", true},
    {0xE7, "STACKER FULL, ", false},      {0xE8, "DISABLED,", false},
    {0xE9, "UNSAFE JAM,", false},         {0xEA, "SAFE JAM,", false},
    {0xEB, "STACKED,", false},            {0xEC, "REJECTED,", false},
    {0xED, "REJECTING,", false},          {0xEE, "CREDIT ", true},
    {0xEF, "READ NOTE ", true},           {0xF1, "SLAVE RESET,", false},
};
// Takes no value, so the byte after an unknown code is looked up as an event of its own.
constexpr Event kUnknownEvent{0, "UNKNOWN EVENT,", false};

// The reference points into tables that live as long as the program, so callers may keep it.
const Event& FindEvent(uint8_t code)
{
    for (const Event& e : kEvents)
        if (e.code == code)
            return e;
    return kUnknownEvent;
}

} // namespace

const char* CommandName(uint8_t code)
{
    switch (code) {
    case 0x01: return " RESET";
    case 0x02: return " SET INHIBITS";
    case 0x03: return " DISPLAY ON";
    case 0x04: return " DISPLAY OFF";
    case 0x05: return " SETUP REQUEST";
    case 0x06: return " HOST PROTOCOL";
    case 0x07: return " POLL";
    case 0x08: return " REJECT NOTE";
    case 0x09: return " DISABLE";
    case 0x0A: return " ENABLE";
    case 0x0C: return " GET SERIAL NUMBER";
    case 0x0D: return " UINT DATA";
    case 0x0E: return " CHANNEL VALUE DATA";
    case 0x0F: return " CHANNEL SECURITY DATA";
    case 0x10: return " CHANNEL RE-TEACH DATA";
    case 0x11: return " SYNC";
    case 0x17: return " LAST REJECT CODE";
    case 0x18: return " HOLD";
    case 0x19: return " ENABLE PROTOCOL VERSION EVENTS";
    case 0x30: return " EXPANSION COMMAND";
    default: return " UNKNOWN COMMAND";
    }
}

// Values are printed in decimal and consume their byte: EE 02 CC gives "CREDIT 2,STACKING,".
std::string EventTexts(const uint8_t* data, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        const Event& e = FindEvent(data[i]);
        text += e.text;
        // An event with a value as the last byte has no value to show; the CRC after it is not one.
        if (e.withValue && i + 1 < count)
            text += std::to_string(data[++i]) + ",";
    }
    return text;
}

namespace {

// Field lines of a frame, leaving out those whose bytes are not present; the bracket line before them.
struct FrameView {
    const uint8_t* bytes;
    size_t count;   // bytes present
    size_t length;  // data length L from byte 2, 0 when absent
    bool Has(size_t offset) const { return offset < count; }
};

FrameView ViewOf(const uint8_t* bytes, size_t count)
{
    return {bytes, count, count >= 3 ? bytes[2] : size_t{0}};
}

void AddFrameLines(std::string& out, const FrameView& f, bool transmit, const std::string& eventText)
{
    // A whole frame is start, address and length bytes, L data bytes and two CRC bytes, hence L +
    // 5. Bytes beyond that are left out, and a shorter write ends the line early. Without a length
    // byte, everything present is shown.
    AddLine(out, Bracket(f.bytes, f.Has(2) ? std::min(f.count, f.length + 5) : f.count));
    if (f.Has(0))
        AddField(out, "Start byte:", f.bytes[0]);
    if (f.Has(1))
        AddField(out, "Address/seq byte:", f.bytes[1]);
    if (!f.Has(2))
        return;
    AddField(out, "Data length:", f.bytes[2]);
    if (f.Has(3))
        AddField(out, transmit ? "Command:" : "Generic reply:", f.bytes[3], transmit ? CommandName(f.bytes[3]) : "");
    // The length counts the command or reply code itself, so a length of 1 still means no data.
    if (f.length < 2)
        AddLine(out, "No data in packet");
    else
        AddLine(out, (transmit ? "Command Data:       " : "Reply Data:         ") + DataList(f.bytes, f.count, f.length) +
                         eventText);
    // The CRC follows the data, low byte first: at offsets 4 and 5 when the length is 1.
    if (f.Has(f.length + 3))
        AddField(out, "CRCL:", f.bytes[f.length + 3]);
    if (f.Has(f.length + 4))
        AddField(out, "CRCH:", f.bytes[f.length + 4]);
}

} // namespace

std::string TransmitEntry(const uint8_t* bytes, size_t count, uint32_t sequence, const std::tm& when,
                          int64_t sincePreviousMs)
{
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S", &when);
    std::string out;
    AddLine(out, "Packet sequence number: " + std::to_string(sequence) + " Datestamp: " + stamp);
    AddLine(out, Elapsed("Transmit packet:      +", sincePreviousMs));
    AddFrameLines(out, ViewOf(bytes, count), true, "");
    AddLine(out, "");
    return out;
}

std::string ReceivedEntry(const uint8_t* frame, size_t count, bool afterPoll, int64_t sincePreviousMs)
{
    std::string out;
    AddLine(out, Elapsed("Received packet:      +", sincePreviousMs));
    const FrameView f = ViewOf(frame, count);
    std::string events;
    if (afterPoll && f.length >= 2) {
        // Keeps the CRC out of the events: a length of 3 gives an end of 6, so bytes 4 and 5 are
        // read. The test for end > 4 also stops the unsigned end - 4 from wrapping when the frame
        // is cut short.
        const size_t end = std::min(count, f.length + 3);
        events = " Event data: " + (end > 4 ? EventTexts(frame + 4, end - 4) : std::string());
    }
    AddFrameLines(out, f, false, events);
    AddLine(out, "");
    AddLine(out, "   ");
    return out;
}

} // namespace vlp
