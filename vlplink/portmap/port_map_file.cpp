/*
 * Turns the text of a port map into entries line by line: split, check, then store. A refused line
 * costs one diagnostic, and its number is not recorded, so a later good line can still claim it.
 * Names are assigned once at the end, so the device counts run over accepted entries alone.
 */
#include "vlplink/portmap/port_map.h"

#include <charconv>
#include <ostream>
#include <set>
#include <sstream>

namespace vlp::portmap {

namespace {

std::vector<std::string> Fields(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> fields;
    // Extraction splits at any white space, which also drops the carriage return of a CRLF line. A
    // path containing a space yields a fourth field, and the line is refused.
    for (std::string field; in >> field;)
        fields.push_back(field);
    return fields;
}

// Number of "COM<n>", or 0 when the text is not that form with n in 1..254.
int ComNumber(const std::string& text)
{
    if (text.size() < 4 || text.compare(0, 3, "COM") != 0)
        return 0;
    int number = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data() + 3, end, number);
    // The digits must run to the end of the text: COM12x stops at the x and is refused, COM300
    // parses but is out of range. COM07 passes as 7, and duplicates are found by number, so it
    // clashes with COM7.
    if (ec != std::errc() || ptr != end || number < kMinPort || number > kMaxPort)
        return 0;
    return number;
}

// Why a line is refused, or empty when it is a good entry.
std::string Check(const std::vector<std::string>& fields, const std::set<int>& seen)
{
    if (fields.size() != 3)
        return "expected \"COM<n> <device path> <driver>\"";
    const int number = ComNumber(fields[0]);
    if (number == 0)
        return "port name must be COM1 to COM254";
    if (seen.count(number))
        return fields[0] + " is already mapped";
    return {};
}

} // namespace

std::vector<PortEntry> ParsePortMapFile(std::string_view text, std::ostream& diagnostics)
{
    std::vector<PortEntry> entries;
    std::set<int> seen;
    std::istringstream in{std::string(text)};
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        // Blank and comment lines count too, so diagnostics give the line's place in the file.
        ++lineNumber;
        const auto fields = Fields(line);
        if (fields.empty() || fields[0][0] == '#')
            continue;
        if (const std::string problem = Check(fields, seen); !problem.empty()) {
            diagnostics << kPortMapVariable << " line " << lineNumber << " skipped: " << problem << '\n';
            continue;
        }
        PortEntry entry;
        entry.number = ComNumber(fields[0]);
        entry.devicePath = fields[1];
        entry.driver = fields[2];
        seen.insert(entry.number);
        entries.push_back(std::move(entry));
    }
    AssignNames(entries);
    return entries;
}

} // namespace vlp::portmap
