// What the packet log window does with the decoded text besides showing it: the host-only and slave-only
// views, and the rows a text view is given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cw {

enum class PacketLogLines { All, Host, Slave };

// The lines of text (CR LF line ends) that belong to one side: those that begin with "Host " or with
// "Slave", a slave line keeping the VLP time-stamp line that follows it. Rules and empty lines belong to
// neither side. All gives the text unchanged.
std::string packetLogLines(std::string_view text, PacketLogLines which);

// Turns the text, a piece at a time, into the rows a text view shows: CR is dropped, and a line longer
// than rowLimit characters is broken after the first hex group's space at or past the limit (or, in a
// line without spaces, kept to rowLimit + kRowSlack characters), so that a card read in the wrong mode
// (one line of millions of bytes) does not hand the view one unmanageable row.
class PacketLogRows {
public:
    static constexpr std::size_t kDefaultRowLimit = 3000;
    static constexpr std::size_t kRowSlack = 64;

    explicit PacketLogRows(std::size_t rowLimit = kDefaultRowLimit) : rowLimit_(rowLimit) {}

    void add(std::string_view text, std::string& out);

private:
    std::size_t rowLimit_;
    std::size_t column_ = 0;
    bool breakDue_ = false;
};

} // namespace cw
