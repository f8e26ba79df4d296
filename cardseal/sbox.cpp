#include "cardseal/sbox.h"

#include <array>

namespace cardseal {
namespace {

// Bit planes: element i holds bit i (the coefficient of x^i) of 64 field elements at once, so every
// field operation below is a fixed sequence of AND and XOR on whole words.
using Planes = std::array<uint64_t, 8>;

// Swaps the bits of a selected by mask<<n with the bits of b selected by mask.
void SwapMove(uint64_t& a, uint64_t& b, uint64_t mask, int n)
{
    const uint64_t t = ((a >> n) ^ b) & mask;
    b ^= t;
    a ^= t << n;
}

// Transposes the 8x8 bit matrix of every byte lane (row = word, column = bit) by swapping the
// off-diagonal halves at 1-, 2- and 4-bit granularity. It is its own inverse.
void TransposeBits(uint64_t w[8])
{
    for (int k = 0; k < 8; k += 2) {
        SwapMove(w[k], w[k + 1], 0x5555555555555555ULL, 1);
    }
    for (int k : {0, 1, 4, 5}) {
        SwapMove(w[k], w[k + 2], 0x3333333333333333ULL, 2);
    }
    for (int k = 0; k < 4; ++k) {
        SwapMove(w[k], w[k + 4], 0x0F0F0F0F0F0F0F0FULL, 4);
    }
}

// Folds the coefficients of x^8..x^14 back: x^8 = x^4 + x^3 + x + 1 modulo x^8 + x^4 + x^3 + x + 1.
// Going downwards lets a term folded onto x^8..x^10 be folded again in its turn.
Planes Reduce(std::array<uint64_t, 15> p)
{
    for (int k = 14; k >= 8; --k) {
        p[k - 4] ^= p[k];
        p[k - 5] ^= p[k];
        p[k - 7] ^= p[k];
        p[k - 8] ^= p[k];
    }
    Planes r;
    for (int i = 0; i < 8; ++i) {
        r[i] = p[i];
    }
    return r;
}

// Schoolbook carry-less product of the two polynomials, then the reduction.
Planes Multiply(const Planes& a, const Planes& b)
{
    std::array<uint64_t, 15> p{};
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            p[i + j] ^= a[i] & b[j];
        }
    }
    return Reduce(p);
}

// Squaring is linear in GF(2^8): coefficient i moves to 2i before the reduction.
Planes Square(const Planes& a)
{
    std::array<uint64_t, 15> p{};
    for (int i = 0; i < 8; ++i) {
        p[2 * i] = a[i];
    }
    return Reduce(p);
}

Planes SquareTimes(Planes a, int times)
{
    for (int i = 0; i < times; ++i) {
        a = Square(a);
    }
    return a;
}

// x^-1 = x^254 in GF(2^8) (x^255 = 1 for x != 0), and 0^254 = 0 as the cipher wants, so no case needs
// a branch. Addition chain with 7 squarings and 4 multiplications:
//   x^2, x^3 = x^2*x, x^12 = (x^3)^4, x^15 = x^12*x^3, x^240 = (x^15)^16, x^252 = x^240*x^12, x^254 = x^252*x^2
Planes Invert(const Planes& x)
{
    const Planes x2 = Square(x);
    const Planes x3 = Multiply(x2, x);
    const Planes x12 = SquareTimes(x3, 2);
    const Planes x15 = Multiply(x12, x3);
    const Planes x240 = SquareTimes(x15, 4);
    const Planes x252 = Multiply(x240, x12);
    return Multiply(x252, x2);
}

// All-ones plane where bit i of the public constant c is set.
uint64_t ConstantPlane(uint8_t c, int i)
{
    return 0 - static_cast<uint64_t>((c >> i) & 1);
}

// b'_i = b_i + b_(i+4) + b_(i+5) + b_(i+6) + b_(i+7) + c_i with c = 0x63 (indices mod 8).
Planes Affine(const Planes& b)
{
    Planes r;
    for (int i = 0; i < 8; ++i) {
        r[i] = b[i] ^ b[(i + 4) % 8] ^ b[(i + 5) % 8] ^ b[(i + 6) % 8] ^ b[(i + 7) % 8] ^ ConstantPlane(0x63, i);
    }
    return r;
}

// The inverse map: b_i = b'_(i+2) + b'_(i+5) + b'_(i+7) + d_i with d = 0x05.
Planes AffineInverse(const Planes& b)
{
    Planes r;
    for (int i = 0; i < 8; ++i) {
        r[i] = b[(i + 2) % 8] ^ b[(i + 5) % 8] ^ b[(i + 7) % 8] ^ ConstantPlane(0x05, i);
    }
    return r;
}

Planes ToPlanes(uint64_t words[8])
{
    TransposeBits(words);
    Planes p;
    for (int i = 0; i < 8; ++i) {
        p[i] = words[i];
    }
    return p;
}

void FromPlanes(const Planes& p, uint64_t words[8])
{
    for (int i = 0; i < 8; ++i) {
        words[i] = p[i];
    }
    TransposeBits(words);
}

}  // namespace

void SubstituteBytes(uint64_t words[8])
{
    FromPlanes(Affine(Invert(ToPlanes(words))), words);
}

void SubstituteBytesInverse(uint64_t words[8])
{
    FromPlanes(Invert(AffineInverse(ToPlanes(words))), words);
}

}  // namespace cardseal
