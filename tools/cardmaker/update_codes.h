// Synthetic update-code files (ucd_*.e23) for tests and the demo. The real ones are the validator
// maker's programs; these only stand in for them so that update cards can be built and checked. Each
// starts with a marker line that names it as synthetic, then bytes that differ per file, so a test
// sees which file went where.
#pragma once

#include "card_maker.h"

#include <string>
#include <utility>
#include <vector>

namespace cardmaker {

inline constexpr const char* kSyntheticMarker = "CARDWRIGHT SYNTHETIC UPDATE CODE - NOT FOR VALIDATORS: ";

// Every update-code file name the program reads.
const std::vector<std::string>& UpdateCodeNames();

// The file for one name: the marker and the name, then filler up to length bytes. length 0 takes the
// default, a different length per name that is not a multiple of 4096.
Bytes MakeUpdateCode(const std::string& name, std::size_t length = 0, unsigned seed = 1);

} // namespace cardmaker
