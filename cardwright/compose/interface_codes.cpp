/*
 * Translates an interface code from a dataset file into the code and long name shown on the
 * interface page, by a linear search of a fixed table that holds its file codes in upper case.
 */
#include "compose/interface_codes.h"

#include <algorithm>
#include <cctype>

namespace cw {
namespace {

struct CodeEntry {
    const char* inFile;
    const char* shown;
    const char* longName;
};

constexpr CodeEntry kCodes[] = {
    {"VLP", "VLP", "Vexel Link Protocol"},
    {"PAR", "PAR", "Parallel"},
    {"PL1", "PL1", "Pulse"},
    {"SIO", "SIO", "Simple Serial"},
    {"CCT", "CCT", "ccTalk"},
    {"CC1", "CC1", "ccTalk payout interface"},
    {"CC2", "CC2", "ccTalk payout interface"},
    {"MDB", "MDB", "Multi-Drop Bus"},
    {"SP4", "SP4", "Special Pulse"},
    {"NIS", "NIS", "Non-Isolated serial"},
    {"CCN", "IF32", "Interface 32"},
    {"ID3", "ID3", "Interface 30"},
    {"IGT", "IF31", "Interface 31"},
    {"SP1", "SP1", "Ardac 2"},
};

} // namespace

InterfaceName LookUpInterface(const std::string& codeInFile)
{
    std::string upper = codeInFile;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The first match wins: "ccn" is compared as "CCN" and comes back as "IF32" with "Interface
    // 32".
    for (const CodeEntry& entry : kCodes)
        if (upper == entry.inFile)
            return {entry.shown, entry.longName};
    // The caller's own spelling goes back, not the upper-case copy.
    return {codeInFile, kUnknownInterface};
}

} // namespace cw
