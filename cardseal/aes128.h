// AES-128 (FIPS-197) on up to four blocks at a time, constant time.
#ifndef CARDSEAL_AES128_H
#define CARDSEAL_AES128_H

#include <cstdint>

namespace cardseal {

constexpr int kBlockBytes = 16;
constexpr int kKeyBytes = 16;
constexpr int kBatchBlocks = 8;

// 11 round keys of 4 words; each word takes its 4 key bytes most significant first.
struct KeySchedule {
    uint32_t word[44];
};

void ExpandKey(const uint8_t key[kKeyBytes], KeySchedule& schedule);

enum class Direction { Encrypt, Decrypt };

// Encrypts or decrypts `count` (1 to kBatchBlocks) consecutive blocks in place, each on its own (ECB).
void CipherBlocks(Direction direction, const KeySchedule& schedule, uint8_t* blocks, int count);

}  // namespace cardseal

#endif
