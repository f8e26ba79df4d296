// The key under which card numbers are made: a built-in default, replaceable by a setting.
#ifndef CARDSEAL_CARD_KEY_H
#define CARDSEAL_CARD_KEY_H

#include <cstddef>
#include <cstdint>

#include "cardseal/aes128.h"

namespace cardseal {

// Environment variable holding the card-number key as 32 hexadecimal digits.
constexpr const char* kCardKeyVariable = "CARDSEAL_CARD_KEY";

// Fills key from the setting when it is present, else with the built-in default. False (key wiped)
// when the setting is present but malformed: there is no silent fall-back to the default.
bool BuildCardKey(uint8_t key[kKeyBytes]);

// Decodes exactly 32 hexadecimal digits (either case). The digits' values steer no branch and no
// memory index; only the validity comes out as a public result.
bool DecodeHexKey(const char* text, std::size_t length, uint8_t key[kKeyBytes]);

}  // namespace cardseal

#endif
