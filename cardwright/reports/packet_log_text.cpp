/*
 * Filters decoded packet-log text by side and breaks it into rows for display. packetLogLines
 * needs the whole text in one call, while PacketLogRows carries its column and any due break from
 * one add to the next, so one object must be given the pieces of one text in order.
 */
#include "reports/packet_log_text.h"

namespace cw {
namespace {

constexpr std::string_view kHost = "Host ";
constexpr std::string_view kSlave = "Slave";
// The VLP time-stamp line under a slave line: dashes, then the words.
constexpr std::string_view kTimeStampLine = "time stamp ";

bool isTimeStampLine(std::string_view line)
{
    const std::size_t words = line.find_first_not_of('-');
    return words > 0 && words != std::string_view::npos && line.substr(words).starts_with(kTimeStampLine);
}

} // namespace

std::string packetLogLines(std::string_view text, PacketLogLines which)
{
    if (which == PacketLogLines::All)
        return std::string(text);
    const std::string_view side = which == PacketLogLines::Host ? kHost : kSlave;
    std::string out;
    bool afterShownSlave = false;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        // A last line without LF runs to the end of the text, so the loop still ends.
        const std::size_t length = lf == std::string_view::npos ? text.size() : lf + 1;
        const std::string_view line = text.substr(0, length);
        text.remove_prefix(length);
        const bool shown = line.starts_with(side) || (afterShownSlave && isTimeStampLine(line));
        if (shown)
            out += line;
        // A time-stamp line does not begin with "Slave", so it clears this and a second one in a
        // row is left out.
        afterShownSlave = shown && which == PacketLogLines::Slave && line.starts_with(kSlave);
    }
    return out;
}

void PacketLogRows::add(std::string_view text, std::string& out)
{
    out.reserve(out.size() + text.size() + text.size() / rowLimit_ + 1);
    for (const char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            out += c;
            column_ = 0;
            breakDue_ = false;
            continue;
        }
        // A break falls due after a row's last group; it is made only when the line goes on.
        if (breakDue_) {
            out += '\n';
            column_ = 0;
            breakDue_ = false;
        }
        out += c;
        ++column_;
        // With a limit of 3000, a space in column 3000 ends the row, and a run without spaces is
        // cut at column 3064.
        breakDue_ = column_ >= rowLimit_ && (c == ' ' || column_ >= rowLimit_ + kRowSlack);
    }
}

} // namespace cw
