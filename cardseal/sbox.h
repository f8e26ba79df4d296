// Byte substitution of the cipher without a table: bitsliced GF(2^8) inversion and the affine maps.
#ifndef CARDSEAL_SBOX_H
#define CARDSEAL_SBOX_H

#include <cstdint>

namespace cardseal {

// Both act on the 64 bytes held in the eight words, each byte on its own; byte order inside the words
// does not matter. Run time and memory access do not depend on the values.

// Forward S-box: multiplicative inverse (0 stays 0), then the affine map with constant 0x63.
void SubstituteBytes(uint64_t words[8]);

// Inverse S-box: inverse affine map with constant 0x05, then the multiplicative inverse.
void SubstituteBytesInverse(uint64_t words[8]);

}  // namespace cardseal

#endif
