/* cardseal — AES-128 encryption of card data and creation of card numbers. Stateless, thread-safe. */
#ifndef CARDSEAL_H
#define CARDSEAL_H

#include <stdint.h>

#if defined(CARDSEAL_BUILDING)
#define CARDSEAL_API __attribute__((visibility("default")))
#else
#define CARDSEAL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

CARDSEAL_API int32_t CreateCardNumber(uint8_t* block16);
CARDSEAL_API int32_t EncryptCardRamData(uint8_t* data, const uint8_t* key16, int32_t length);
CARDSEAL_API int32_t DecryptCardRamData(uint8_t* data, const uint8_t* key16, int32_t length);

#ifdef __cplusplus
}
#endif

#endif /* CARDSEAL_H */
