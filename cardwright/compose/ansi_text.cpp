/*
 * Converts single-byte text to UTF-8 and makes UTF-8 text printable on a terminal. The two public
 * functions work independently, so raw file text goes through AnsiToUtf8 before EscapeControls,
 * which looks for control characters in their UTF-8 form.
 */
#include "compose/ansi_text.h"

#include <cstdint>
#include <cstdio>

namespace cw {
namespace {

// Code points of the bytes 0x80..0x9F; the unassigned ones keep their own number.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes are enough because the largest code point passed in is 0x2122. The euro sign 0x20AC
// becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void appendEscape(std::string& out, unsigned code)
{
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", code & 0xFF);
    out += text;
}

} // namespace

std::string AnsiToUtf8(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size());
    for (const char byte : ansi) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and break the
        // range test and table index.
        const auto b = static_cast<std::uint8_t>(byte);
        appendUtf8(out, b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char32_t{b});
    }
    return out;
}

std::string EscapeControls(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(utf8[i]);
        if (b < 0x20 || b == 0x7F) {
            appendEscape(out, b);
        } else if (b == 0xC2 && i + 1 < utf8.size() && static_cast<std::uint8_t>(utf8[i + 1]) >= 0x80 &&
                   static_cast<std::uint8_t>(utf8[i + 1]) < 0xA0) {
            // U+0080..U+009F are encoded as C2 followed by the code point itself, so C2 85 prints
            // as \x85. The increment consumes that second byte; C2 A0 and a final lone C2 are
            // copied unchanged.
            appendEscape(out, static_cast<std::uint8_t>(utf8[++i]));
        } else {
            out.push_back(utf8[i]);
        }
    }
    return out;
}

} // namespace cw
