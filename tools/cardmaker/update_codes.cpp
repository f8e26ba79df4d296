/*
 * Lists the known update-code names and builds a repeatable filler file for a name, whose place in
 * the list sets both the default length and the filler.
 */
#include "update_codes.h"

namespace cardmaker {

const std::vector<std::string>& UpdateCodeNames()
{
    static const std::vector<std::string> names = {
        "ucd_1298.e23",       "ucd_1298_gd.e23",    "ucd_1298_init.e23",   "ucd_1298_init_only.e23",
        "ucd_bz_1298.e23",    "ucd_1298_ST.e23",    "ucd_sd_1298.e23",     "ucd_sd_1298_gd.e23",
        "ucd_sd_1298_init.e23", "ucd_sd_1298_smt.e23", "ucd_sd_1298_ST.e23", "ucd_sd_12988_smt_ST.e23",
    };
    return names;
}

Bytes MakeUpdateCode(const std::string& name, std::size_t length, unsigned seed)
{
    std::size_t index = 0;
    while (index < UpdateCodeNames().size() && UpdateCodeNames()[index] != name)
        ++index;
    // The first name gives 5000 bytes and the twelfth 16000. An unknown name ends the search at
    // index 12 and gets 17000.
    if (length == 0)
        length = 5000 + 1000 * index; // 5000, 6000, ...: never a multiple of 4096
    const std::string head = std::string(kSyntheticMarker) + name + "\n";
    Bytes bytes(head.begin(), head.end());
    // A small linear congruential sequence, different for every name and seed.
    unsigned state = seed * 2654435761u + static_cast<unsigned>(index + 1) * 40503u;
    while (bytes.size() < length) {
        state = state * 1103515245u + 12345u;
        bytes.push_back(static_cast<uint8_t>(state >> 16));
    }
    // Cuts the marker line too when length is shorter than it.
    bytes.resize(length);
    return bytes;
}

} // namespace cardmaker
