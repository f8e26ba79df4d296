// The table-driven CRC-16 of card images and datasets. The table comes from "tables.crc" in the program
// folder: 512 lines, each one byte in hexadecimal; entry j is byte 2j * 256 + byte 2j+1.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace cw {

constexpr int crcTableBytes = 512;
using CrcTable = std::array<uint8_t, crcTableBytes>;

struct CrcTableLoad {
    std::optional<CrcTable> table; // empty when the file is missing or malformed
    std::string error;             // the message for the user when the table is empty
};

// A table that does not fit together (see crcTableInconsistency) is refused like a malformed one, so no
// build ever uses it.
CrcTableLoad LoadCrcTable(const std::filesystem::path& file);
// The same for table text already read; name is how messages call it.
CrcTableLoad parseCrcTable(std::istream& text, const std::string& name);

// The first entry of a CRC table that is not the XOR of the entries of its bits (a CRC table is linear),
// or nothing when the table is consistent.
std::optional<int> crcTableInconsistency(const CrcTable& table);

// The message an action that needs the table gives when it was not loaded.
std::string crcTableMissingMessage(const std::string& loadError);

// The CRC register, high byte first: callers start it at 0xFFFF and step it byte by byte.
struct CrcRegister {
    uint16_t value = 0xFFFF;
    uint8_t high() const { return static_cast<uint8_t>(value >> 8); }
    uint8_t low() const { return static_cast<uint8_t>(value & 0xFF); }
};

void CrcStep(const CrcTable& table, CrcRegister& reg, uint8_t byte);

} // namespace cw
