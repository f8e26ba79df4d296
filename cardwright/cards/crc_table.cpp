/*
 * Loads a CRC-16 table from text and steps a CRC register with it. LoadCrcTable reads the file and
 * passes its text to parseCrcTable, which converts one line per byte and then has
 * crcTableInconsistency check that the entries fit together. A failure at any of these stages
 * returns no table but a complete sentence for the user. CrcStep does no checking itself and
 * relies on a table that passed.
 */
#include "cards/crc_table.h"

#include "base/file_bytes.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace cw {

namespace {

std::string trimmed(const std::string& line)
{
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(line[begin])))
        ++begin;
    // Also drops the carriage return that std::getline leaves on lines ending in CR LF.
    while (end > begin && std::isspace(static_cast<unsigned char>(line[end - 1])))
        --end;
    return line.substr(begin, end - begin);
}

// One table line as a byte, or an explanation of why it is not one.
std::optional<uint8_t> parseByte(const std::string& text, int lineNumber, std::string& error)
{
    const std::string where = "line " + std::to_string(lineNumber);
    if (text.empty()) {
        error = where + " is empty";
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            error = where + " is not hexadecimal";
            return std::nullopt;
        }
        const char digit = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Each digit shifts the value by one hexadecimal place: "1F" gives 1, then 1 * 16 + 15 =
        // 31.
        value = value * 16 + static_cast<unsigned>(digit <= '9' ? digit - '0' : digit - 'a' + 10);
        // Tested after each digit, so a long line is refused before value can overflow, while
        // leading zeros as in "001F" pass.
        if (value > 255) {
            error = where + " holds a value above 255";
            return std::nullopt;
        }
    }
    return static_cast<uint8_t>(value);
}

CrcTableLoad failed(const std::string& name, const std::string& reason)
{
    return {std::nullopt, "The CRC table " + name + " cannot be used: " + reason + "."};
}

} // namespace

CrcTableLoad LoadCrcTable(const std::filesystem::path& file)
{
    // 512 short lines; a file far larger than that is no table.
    constexpr FileKind kTableFile{"CRC table", 64 * 1024};
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!readFileBytes(file, bytes, error, kTableFile)) {
        // An error that already starts with the file's path is used as it stands; other errors get
        // an explanation around them.
        const bool named = error.compare(0, file.string().size(), file.string()) == 0;
        return failed(file.string(), named ? error : "the file is missing or cannot be read (" + error + ")");
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return parseCrcTable(in, file.string());
}

CrcTableLoad parseCrcTable(std::istream& in, const std::string& name)
{
    CrcTable table{};
    std::string line;
    // Reads exactly 512 lines; text after them is not looked at.
    for (int i = 0; i < crcTableBytes; ++i) {
        if (!std::getline(in, line))
            return failed(name, "it has " + std::to_string(i) + " lines instead of 512");
        std::string error;
        auto byte = parseByte(trimmed(line), i + 1, error);
        if (!byte)
            return failed(name, error);
        table[i] = *byte;
    }
    if (const std::optional<int> entry = crcTableInconsistency(table))
        return failed(name, "it is damaged: entry " + std::to_string(*entry) +
                                " does not fit the others (card images would get wrong CRCs)");
    return {table, {}};
}

std::optional<int> crcTableInconsistency(const CrcTable& table)
{
    const auto entry = [&table](int j) { return (table[2 * j] << 8) | table[2 * j + 1]; };
    // Entry 5, for example, must equal entry 1 XOR entry 4, and entry 0 must be 0. Entries at
    // powers of two are compared with themselves and pass, so damage to entry 4 alone is reported
    // at entry 5: the result is the first misfit, not necessarily the damaged entry.
    for (int j = 0; j < crcTableBytes / 2; ++j) {
        int expected = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (j & (1 << bit))
                expected ^= entry(1 << bit);
        if (entry(j) != expected)
            return j;
    }
    return std::nullopt;
}

std::string crcTableMissingMessage(const std::string& loadError)
{
    return loadError + " Reinstall Cardwright to restore it.";
}

void CrcStep(const CrcTable& table, CrcRegister& reg, uint8_t byte)
{
    // The input byte and the register's high byte select the entry; the old low byte moves up into
    // the new high byte. From 0xFFFF, byte 0xFF selects entry 0, which is 0, and leaves 0xFF00.
    const int j = byte ^ reg.high();
    const uint8_t entryHigh = table[2 * j];
    const uint8_t entryLow = table[2 * j + 1];
    reg.value = static_cast<uint16_t>(((entryHigh ^ reg.low()) << 8) | entryLow);
}

} // namespace cw
