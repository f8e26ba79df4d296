/*
 * Moves integers and fixed-width text in and out of byte buffers and turns single-byte text into
 * UTF-8. Reads go through byteAt, which supplies 0 past the end, while the fixed-buffer writers
 * call requireRoom before touching a byte, so a refused write leaves the buffer unchanged. The
 * append functions grow the vector first and then run those writers on the new tail. Both text
 * decoders hand appendUtf8 one character at a time; EscapeControls expects text that is UTF-8
 * already.
 */
#include "base/bytes.h"

#include <cstdio>
#include <stdexcept>

namespace cw {
namespace {

// Code points of the bytes 0x80..0x9F; the unassigned ones keep their own number.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void appendEscape(std::string& out, unsigned code)
{
    // The escape is four characters and a terminating zero, so eight bytes leave room to spare.
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", code & 0xFF);
    out += text;
}

void requireRoom(std::size_t size, std::size_t at, std::size_t width)
{
    // Compared by subtraction because at + width could wrap around for a huge at. With size 10, at
    // 8 and width 3, only 2 bytes remain and the call throws.
    if (at > size || width > size - at)
        throw std::out_of_range("a field of " + std::to_string(width) + " bytes at " + std::to_string(at) +
                                " does not fit in " + std::to_string(size) + " bytes");
}

std::uint8_t byteAt(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return at < bytes.size() ? bytes[at] : 0;
}

} // namespace

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // U+00E9 splits into 3 and 0x29, giving the bytes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+20AC takes this branch and gives E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::uint32_t readLittleEndian(std::span<const std::uint8_t> bytes, std::size_t at, int width)
{
    std::uint32_t value = 0;
    // Starts at the highest address, as the most significant byte is stored last: 34 12 with width
    // 2 gives 0x1234.
    for (int k = width - 1; k >= 0; --k)
        value = value << 8 | byteAt(bytes, at + static_cast<std::size_t>(k));
    return value;
}

std::uint32_t readBigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int width)
{
    std::uint32_t value = 0;
    // A byte past the end still takes its place as zero, so a lone final 0x12 read with width 2
    // gives 0x1200.
    for (int k = 0; k < width; ++k)
        value = value << 8 | byteAt(bytes, at + static_cast<std::size_t>(k));
    return value;
}

void writeLittleEndian(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value, int width)
{
    requireRoom(bytes.size(), at, static_cast<std::size_t>(width));
    for (int k = 0; k < width; ++k)
        bytes[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
}

void writeBigEndian(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value, int width)
{
    requireRoom(bytes.size(), at, static_cast<std::size_t>(width));
    // The shift falls from 8 * (width - 1) to 0, so width 2 writes bits 8 to 15 first.
    for (int k = 0; k < width; ++k)
        bytes[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - k)));
}

void appendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int width)
{
    bytes.resize(bytes.size() + static_cast<std::size_t>(width));
    // The size already includes the new field here, so subtracting width gives the old end.
    writeLittleEndian(bytes, bytes.size() - static_cast<std::size_t>(width), value, width);
}

void appendBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int width)
{
    bytes.resize(bytes.size() + static_cast<std::size_t>(width));
    writeBigEndian(bytes, bytes.size() - static_cast<std::size_t>(width), value, width);
}

std::string readText(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width)
{
    std::string text(width, '\0');
    for (std::size_t i = 0; i < width; ++i)
        text[i] = static_cast<char>(byteAt(bytes, at + i));
    return text;
}

std::string readTextToNul(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width)
{
    std::string text;
    // A non-zero result from byteAt proves the position is inside the bytes, which is why the body
    // can index them directly.
    for (std::size_t i = 0; i < width && byteAt(bytes, at + i) != 0; ++i)
        text.push_back(static_cast<char>(bytes[at + i]));
    return text;
}

void writeText(std::span<std::uint8_t> bytes, std::size_t at, std::string_view text, std::size_t width,
               std::uint8_t pad)
{
    requireRoom(bytes.size(), at, width);
    for (std::size_t i = 0; i < width; ++i)
        bytes[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : pad;
}

std::string cardTextUtf8(std::string_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    // The cast to unsigned char matters where char is signed: 0xE9 would otherwise become a
    // negative number and then a huge code point.
    for (const char c : text)
        appendUtf8(utf8, static_cast<unsigned char>(c));
    return utf8;
}

std::string AnsiToUtf8(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size());
    for (const char byte : ansi) {
        const auto b = static_cast<std::uint8_t>(byte);
        // Only 0x80 to 0x9F differ from their own code; 0x80 takes entry 0, U+20AC, and 0xA0
        // upwards passes straight through.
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
            // The second byte equals the character's code, so C2 85 becomes \x85, and the
            // increment consumes it. A C2 followed by anything else is copied as ordinary text.
            appendEscape(out, static_cast<std::uint8_t>(utf8[++i]));
        } else {
            out.push_back(utf8[i]);
        }
    }
    return out;
}

} // namespace cw
