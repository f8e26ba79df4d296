// A port map file (VLPLINK_PORTS) of any text: every entry it yields names a port 1..254 once, as
// "COM<n>", with a device path and driver of one field each; every line it skips is told.
#include "vlplink/portmap/port_map.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool OneField(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::ostringstream diagnostics;
    const std::vector<vlp::portmap::PortEntry> entries = vlp::portmap::ParsePortMapFile(text, diagnostics);
    std::set<int> numbers;
    for (const vlp::portmap::PortEntry& entry : entries) {
        Require(entry.number >= vlp::portmap::kMinPort && entry.number <= vlp::portmap::kMaxPort);
        Require(numbers.insert(entry.number).second);
        Require(entry.portName == "COM" + std::to_string(entry.number));
        Require(OneField(entry.devicePath) && OneField(entry.driver) && !entry.deviceName.empty());
    }
    // A line that is neither blank, a comment nor an entry is reported, so fewer entries than such
    // lines means a diagnostic was written.
    std::size_t candidates = 0;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string first;
        if (fields >> first && first[0] != '#')
            ++candidates;
    }
    Require(entries.size() <= candidates);
    Require((entries.size() == candidates) == diagnostics.str().empty());
    return 0;
}
