// The routine behind the three exports: argument checks, key expansion and the blocks in place.
#ifndef CARDSEAL_CARD_CIPHER_H
#define CARDSEAL_CARD_CIPHER_H

#include <cstdint>

#include "cardseal/aes128.h"

namespace cardseal {

constexpr int32_t kCipherDone = 0;
constexpr int32_t kCipherBadKey = 2;   // key missing or its length is not 16
constexpr int32_t kCipherBadData = 4;  // data missing or length not a positive multiple of 16

// Checks the key, then the data, and returns the first failing code without touching the data.
int32_t RunCardCipher(Direction direction, const uint8_t* key, int32_t keyLength, uint8_t* data, int32_t length);

}  // namespace cardseal

#endif
