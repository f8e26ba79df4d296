// The byte codec: every fixed field of a card image, record block, dataset, bezel or options file is read
// and written through these, so byte order, widths, padding and the files' single-byte text are coded in
// one place.
//
// Reads never fail: a position past the end of the bytes reads as 0, which is what the record formats ask
// for when a count in a block points beyond it. Writes into a fixed buffer throw std::out_of_range when the
// field does not fit, as a wrong offset is a programming fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

// An unsigned field of width bytes (1 to 4).
std::uint32_t readLittleEndian(std::span<const std::uint8_t> bytes, std::size_t at, int width);
std::uint32_t readBigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int width);

// The low width bytes of value (1 to 4); a negative number is written in two's complement.
void writeLittleEndian(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value, int width);
void writeBigEndian(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value, int width);
void appendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int width);
void appendBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int width);

// Fixed-width text, one character per byte. readText keeps every byte, zero bytes included;
// readTextToNul ends at the first zero byte.
std::string readText(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width);
std::string readTextToNul(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width);
// Writes text into width bytes at at: cut to width, the rest filled with pad.
void writeText(std::span<std::uint8_t> bytes, std::size_t at, std::string_view text, std::size_t width,
               std::uint8_t pad);

// Single-byte text to Unicode (UTF-8). Cards hold ISO 8859-1: each byte is the character of the same code.
std::string cardTextUtf8(std::string_view text);
// Dataset and firmware files hold Windows-1252 (0x80 is the euro sign); the five bytes the code page leaves
// unassigned stand for the control characters of the same number, as Windows maps them.
std::string AnsiToUtf8(std::string_view ansi);
// UTF-8 text for a terminal: control characters (below 0x20, 0x7F and 0x80..0x9F) as \xNN.
std::string EscapeControls(std::string_view utf8);
// Appends the UTF-8 form of one character.
void appendUtf8(std::string& out, char32_t c);

} // namespace cw
