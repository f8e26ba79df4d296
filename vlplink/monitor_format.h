// Text of the packet monitor log entries, built from the bytes of one write or one received frame.
// Lines end in CR LF; an entry is complete text ready to append to the log file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace vlp {

constexpr char kNoReplyEntry[] = " << !!! NO REPLY MONITORED !!! >>\r\n";

// name of a command code as the log shows it, with its leading space
const char* CommandName(uint8_t code);

// Entry for bytes written to the port, read as a frame. Writes that are not frames (raw download bytes,
// SendString) show only the bytes that were written: the bracket line stops at the end of the write and
// the fields whose bytes were not written are left out.
std::string TransmitEntry(const uint8_t* bytes, size_t count, uint32_t sequence, const std::tm& when,
                          int64_t sincePreviousMs);

// Entry for a received frame with a good CRC (de-stuffed, from the start byte). afterPoll adds the event
// texts of the reply data.
std::string ReceivedEntry(const uint8_t* frame, size_t count, bool afterPoll, int64_t sincePreviousMs);

// Event texts for the reply data bytes after the generic reply code.
std::string EventTexts(const uint8_t* data, size_t count);

} // namespace vlp
