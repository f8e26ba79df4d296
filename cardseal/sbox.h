// Byte substitution of the cipher without a table: bitsliced GF(2^8) inversion and the affine maps.
#ifndef CARDSEAL_SBOX_H
#define CARDSEAL_SBOX_H

#include <cstdint>

namespace cardseal {

// Words per call: 128 bytes, the S-boxes of eight blocks.
constexpr int kSboxWords = 16;

// Both act on the bytes held in the words, each byte on its own; byte order inside the words does
// not matter. Run time and memory access do not depend on the values.

// Forward S-box: multiplicative inverse (0 stays 0), then the affine map with constant 0x63.
void SubstituteBytes(uint64_t words[kSboxWords]);

// Inverse S-box: inverse affine map with constant 0x05, then the multiplicative inverse.
void SubstituteBytesInverse(uint64_t words[kSboxWords]);

}  // namespace cardseal

#endif
