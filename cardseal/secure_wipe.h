// Clearing of key material that the compiler may not drop as a dead store.
#ifndef CARDSEAL_SECURE_WIPE_H
#define CARDSEAL_SECURE_WIPE_H

#include <cstddef>
#include <string.h>

namespace cardseal {

inline void SecureWipe(void* memory, std::size_t size)
{
    explicit_bzero(memory, size);
}

}  // namespace cardseal

#endif
