#include "cardseal/sbox.h"

#include <array>

namespace cardseal {
namespace {

// Two 64-bit words side by side in one vector register (SSE2 on x86-64, NEON on ARM).
using Lane = uint64_t __attribute__((vector_size(16)));

// Bit planes: element i holds bit i (the coefficient of x^i) of 128 field elements at once, so every
// field operation below is a fixed sequence of AND and XOR on whole registers.
using Planes = std::array<Lane, 8>;

// The loops below are fully unrolled and the helpers inlined so that the planes stay in registers;
// at -O2 the compiler keeps them as loops over memory, which runs at about half the speed.

// Swaps the bits of a selected by mask<<n with the bits of b selected by mask.
[[gnu::always_inline]] inline void SwapMove(Lane& a, Lane& b, uint64_t mask, int n)
{
    const Lane t = ((a >> n) ^ b) & mask;
    b ^= t;
    a ^= t << n;
}

// Transposes the 8x8 bit matrix of every byte lane (row = word, column = bit) by swapping the
// off-diagonal halves at 1-, 2- and 4-bit granularity. It is its own inverse.
[[gnu::always_inline]] inline void TransposeBits(Planes& w)
{
    #pragma GCC unroll 16
    for (int k = 0; k < 8; k += 2) {
        SwapMove(w[k], w[k + 1], 0x5555555555555555ULL, 1);
    }
    #pragma GCC unroll 16
    for (int k : {0, 1, 4, 5}) {
        SwapMove(w[k], w[k + 2], 0x3333333333333333ULL, 2);
    }
    #pragma GCC unroll 16
    for (int k = 0; k < 4; ++k) {
        SwapMove(w[k], w[k + 4], 0x0F0F0F0F0F0F0F0FULL, 4);
    }
}

// Folds the coefficients of x^8..x^14 back: x^8 = x^4 + x^3 + x + 1 modulo x^8 + x^4 + x^3 + x + 1.
// Going downwards lets a term folded onto x^8..x^10 be folded again in its turn.
[[gnu::always_inline]] inline Planes Reduce(std::array<Lane, 15> p)
{
    #pragma GCC unroll 16
    for (int k = 14; k >= 8; --k) {
        p[k - 4] ^= p[k];
        p[k - 5] ^= p[k];
        p[k - 7] ^= p[k];
        p[k - 8] ^= p[k];
    }
    Planes r;
    #pragma GCC unroll 16
    for (int i = 0; i < 8; ++i) {
        r[i] = p[i];
    }
    return r;
}

// Schoolbook carry-less product of the two polynomials, then the reduction.
[[gnu::always_inline]] inline Planes Multiply(const Planes& a, const Planes& b)
{
    std::array<Lane, 15> p{};
    #pragma GCC unroll 16
    for (int i = 0; i < 8; ++i) {
        #pragma GCC unroll 16
        for (int j = 0; j < 8; ++j) {
            p[i + j] ^= a[i] & b[j];
        }
    }
    return Reduce(p);
}

// Squaring is linear in GF(2^8): coefficient i moves to 2i before the reduction.
[[gnu::always_inline]] inline Planes Square(const Planes& a)
{
    std::array<Lane, 15> p{};
    #pragma GCC unroll 16
    for (int i = 0; i < 8; ++i) {
        p[2 * i] = a[i];
    }
    return Reduce(p);
}

[[gnu::always_inline]] inline Planes SquareTimes(Planes a, int times)
{
    #pragma GCC unroll 16
    for (int i = 0; i < times; ++i) {
        a = Square(a);
    }
    return a;
}

// x^-1 = x^254 in GF(2^8) (x^255 = 1 for x != 0), and 0^254 = 0 as the cipher wants, so no case needs
// a branch. Addition chain with 7 squarings and 4 multiplications:
//   x^2, x^3 = x^2*x, x^12 = (x^3)^4, x^15 = x^12*x^3, x^240 = (x^15)^16, x^252 = x^240*x^12, x^254 = x^252*x^2
[[gnu::always_inline]] inline Planes Invert(const Planes& x)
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
[[gnu::always_inline]] inline uint64_t ConstantPlane(uint8_t c, int i)
{
    return 0 - static_cast<uint64_t>((c >> i) & 1);
}

// b'_i = b_i + b_(i+4) + b_(i+5) + b_(i+6) + b_(i+7) + c_i with c = 0x63 (indices mod 8).
[[gnu::always_inline]] inline Planes Affine(const Planes& b)
{
    Planes r;
    #pragma GCC unroll 16
    for (int i = 0; i < 8; ++i) {
        r[i] = b[i] ^ b[(i + 4) % 8] ^ b[(i + 5) % 8] ^ b[(i + 6) % 8] ^ b[(i + 7) % 8] ^ ConstantPlane(0x63, i);
    }
    return r;
}

// The inverse map: b_i = b'_(i+2) + b'_(i+5) + b'_(i+7) + d_i with d = 0x05.
[[gnu::always_inline]] inline Planes AffineInverse(const Planes& b)
{
    Planes r;
    #pragma GCC unroll 16
    for (int i = 0; i < 8; ++i) {
        r[i] = b[(i + 2) % 8] ^ b[(i + 5) % 8] ^ b[(i + 7) % 8] ^ ConstantPlane(0x05, i);
    }
    return r;
}

// Word k and word k + 8 share a register, so each half is transposed as 64 bytes of its own.
[[gnu::always_inline]] inline Planes ToPlanes(const uint64_t words[kSboxWords])
{
    Planes p;
    #pragma GCC unroll 16
    for (int k = 0; k < 8; ++k) {
        p[k] = Lane{words[k], words[k + 8]};
    }
    TransposeBits(p);
    return p;
}

[[gnu::always_inline]] inline void FromPlanes(Planes p, uint64_t words[kSboxWords])
{
    TransposeBits(p);
    #pragma GCC unroll 16
    for (int k = 0; k < 8; ++k) {
        words[k] = p[k][0];
        words[k + 8] = p[k][1];
    }
}

}  // namespace

void SubstituteBytes(uint64_t words[kSboxWords])
{
    FromPlanes(Affine(Invert(ToPlanes(words))), words);
}

void SubstituteBytesInverse(uint64_t words[kSboxWords])
{
    FromPlanes(Invert(AffineInverse(ToPlanes(words))), words);
}

}  // namespace cardseal
