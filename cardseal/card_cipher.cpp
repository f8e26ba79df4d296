/*
 * Runs AES-128 in place over a buffer of whole blocks. One key schedule, expanded after the
 * argument checks, serves all batches and is wiped before success is returned.
 */
#include "cardseal/card_cipher.h"

#include "cardseal/secure_wipe.h"

namespace cardseal {

int32_t RunCardCipher(Direction direction, const uint8_t* key, int32_t keyLength, uint8_t* data, int32_t length)
{
    if (key == nullptr || keyLength != kKeyBytes) {
        return kCipherBadKey;
    }
    // A negative length can be a multiple of 16 too; it is refused like 0.
    if (data == nullptr || length <= 0 || length % kBlockBytes != 0) {
        return kCipherBadData;
    }
    KeySchedule schedule;
    ExpandKey(key, schedule);
    // With 160 bytes, left starts at 10: a batch of 8, then one of 2.
    for (int32_t left = length / kBlockBytes; left > 0; left -= kBatchBlocks) {
        const int count = left < kBatchBlocks ? static_cast<int>(left) : kBatchBlocks;
        CipherBlocks(direction, schedule, data, count);
        data += count * kBlockBytes;
    }
    SecureWipe(&schedule, sizeof schedule);
    return kCipherDone;
}

}  // namespace cardseal
