// Dataset and firmware files keep their names as single-byte (Windows-1252) text. These turn such text
// into UTF-8 for display; the bytes in the files themselves are never changed.
#pragma once

#include <string>
#include <string_view>

namespace cw {

// Every byte as its Windows-1252 character (0x80 is the euro sign); the five bytes the code page leaves
// unassigned stand for the control characters of the same number, as Windows maps them.
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 text for a terminal: control characters (below 0x20, 0x7F and 0x80..0x9F) as \xNN.
std::string EscapeControls(std::string_view utf8);

} // namespace cw
