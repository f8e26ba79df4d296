#include "cardseal/card_key.h"

#include <cstdlib>
#include <cstring>

#include "cardseal/secure_wipe.h"

namespace cardseal {
namespace {

// The default key is kept as two shares whose XOR is the key, so it never lies in the binary as one
// run of bytes; volatile keeps the compiler from folding the shares back into one constant.
constexpr uint8_t kShareA[kKeyBytes] = {0x7B, 0x79, 0xC2, 0x35, 0x1C, 0x1C, 0x72, 0x41,
                                        0xCF, 0x6C, 0x8A, 0xCF, 0x37, 0x9F, 0x23, 0x94};
const volatile uint8_t kShareB[kKeyBytes] = {0x20, 0x10, 0x4C, 0xA5, 0x82, 0x8B, 0x98, 0x73,
                                             0x0C, 0x4A, 0x7C, 0xB7, 0x77, 0x49, 0x56, 0xF9};

void BuildDefaultKey(uint8_t key[kKeyBytes])
{
    for (int i = 0; i < kKeyBytes; ++i) {
        key[i] = kShareA[i] ^ kShareB[i];
    }
}

// All ones when lo <= x <= hi, else 0: for byte values both differences are non-negative exactly
// inside the range, so the sign bit of their OR decides without a comparison.
uint32_t RangeMask(uint32_t x, uint32_t lo, uint32_t hi)
{
    return ((((x - lo) | (hi - x)) >> 31) & 1) - 1;
}

// The digit's value in the low 4 bits; *invalid collects all ones for a character that is no digit.
uint32_t HexValue(uint8_t ch, uint32_t& invalid)
{
    const uint32_t c = ch;
    const uint32_t lower = c | 0x20;
    const uint32_t isDigit = RangeMask(c, '0', '9');
    const uint32_t isLetter = RangeMask(lower, 'a', 'f');
    invalid |= ~(isDigit | isLetter);
    return ((c - '0') & isDigit) | ((lower - 'a' + 10) & isLetter);
}

}  // namespace

bool DecodeHexKey(const char* text, std::size_t length, uint8_t key[kKeyBytes])
{
    if (length != 2 * kKeyBytes) {
        return false;
    }
    uint32_t invalid = 0;
    for (int i = 0; i < kKeyBytes; ++i) {
        const uint32_t high = HexValue(static_cast<uint8_t>(text[2 * i]), invalid);
        const uint32_t low = HexValue(static_cast<uint8_t>(text[2 * i + 1]), invalid);
        key[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return invalid == 0;
}

bool BuildCardKey(uint8_t key[kKeyBytes])
{
    const char* setting = std::getenv(kCardKeyVariable);
    if (setting == nullptr) {
        BuildDefaultKey(key);
        return true;
    }
    if (DecodeHexKey(setting, std::strlen(setting), key)) {
        return true;
    }
    SecureWipe(key, kKeyBytes);
    return false;
}

}  // namespace cardseal
