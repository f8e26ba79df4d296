/*
 * Bridges the C interface to the cipher, collapsing its result codes to 1 for success and 0 for a
 * refusal.
 */
#include "cardseal/cardseal.h"

#include "cardseal/card_cipher.h"
#include "cardseal/card_key.h"
#include "cardseal/secure_wipe.h"

using cardseal::Direction;
using cardseal::kCipherDone;
using cardseal::kKeyBytes;

namespace {

int32_t ToExportResult(int32_t code)
{
    return code == kCipherDone ? 1 : 0;
}

}  // namespace

extern "C" int32_t CreateCardNumber(uint8_t* block16)
{
    uint8_t key[kKeyBytes];
    // Stays in force when BuildCardKey refuses a malformed setting; block16 is then left untouched
    // and the caller gets 0.
    int32_t code = cardseal::kCipherBadKey;
    if (cardseal::BuildCardKey(key)) {
        code = cardseal::RunCardCipher(Direction::Encrypt, key, kKeyBytes, block16, cardseal::kBlockBytes);
    }
    cardseal::SecureWipe(key, sizeof key);
    return ToExportResult(code);
}

extern "C" int32_t EncryptCardRamData(uint8_t* data, const uint8_t* key16, int32_t length)
{
    // The key length is passed as a constant, so key16 must point to 16 readable bytes; only null
    // is caught.
    return ToExportResult(cardseal::RunCardCipher(Direction::Encrypt, key16, kKeyBytes, data, length));
}

extern "C" int32_t DecryptCardRamData(uint8_t* data, const uint8_t* key16, int32_t length)
{
    return ToExportResult(cardseal::RunCardCipher(Direction::Decrypt, key16, kKeyBytes, data, length));
}
