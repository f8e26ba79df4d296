#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cardseal/aes128.h"
#include "cardseal/sbox.h"
#include "hex.h"

namespace {

// Runs a substitution over all 256 byte values, a call's worth of bytes at a time.
std::vector<uint8_t> SubstituteAll(void (*substitute)(uint64_t*), const std::vector<uint8_t>& in)
{
    std::vector<uint8_t> out(in.size());
    uint64_t words[cardseal::kSboxWords];
    for (std::size_t off = 0; off < in.size(); off += sizeof words) {
        std::memcpy(words, &in[off], sizeof words);
        substitute(words);
        std::memcpy(&out[off], words, sizeof words);
    }
    return out;
}

std::vector<uint8_t> AllBytes()
{
    std::vector<uint8_t> v(256);
    for (int i = 0; i < 256; ++i) {
        v[i] = static_cast<uint8_t>(i);
    }
    return v;
}

// Slow but obviously right reference: multiply by shift-and-add, invert by search.
uint8_t SlowMultiply(uint8_t a, uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (b & (1 << i)) {
            r ^= a;
        }
        a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    }
    return r;
}

uint8_t SlowSbox(uint8_t x)
{
    uint8_t inv = 0;
    for (int c = 1; c < 256 && x != 0; ++c) {
        if (SlowMultiply(x, static_cast<uint8_t>(c)) == 1) {
            inv = static_cast<uint8_t>(c);
        }
    }
    auto rotl = [](uint8_t v, int n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); };
    return inv ^ rotl(inv, 1) ^ rotl(inv, 2) ^ rotl(inv, 3) ^ rotl(inv, 4) ^ 0x63;
}

TEST(CardSbox, ForwardMatchesInverseThenAffineForEveryByte)
{
    const std::vector<uint8_t> out = SubstituteAll(cardseal::SubstituteBytes, AllBytes());
    for (int x = 0; x < 256; ++x) {
        EXPECT_EQ(out[x], SlowSbox(static_cast<uint8_t>(x))) << "x=" << x;
    }
    // A few entries of the FIPS-197 S-box table, independent of the reference above.
    EXPECT_EQ(out[0x00], 0x63);
    EXPECT_EQ(out[0x01], 0x7C);
    EXPECT_EQ(out[0x53], 0xED);
    EXPECT_EQ(out[0xFF], 0x16);
}

TEST(CardSbox, InverseUndoesForwardForEveryByte)
{
    const std::vector<uint8_t> all = AllBytes();
    EXPECT_EQ(SubstituteAll(cardseal::SubstituteBytesInverse, SubstituteAll(cardseal::SubstituteBytes, all)), all);
}

// FIPS-197 appendix A.1: the first and last round keys of the expansion of 2b7e1516 28aed2a6 ...
TEST(CardKeySchedule, MatchesAppendixA1)
{
    const std::vector<uint8_t> key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    cardseal::KeySchedule s;
    cardseal::ExpandKey(key.data(), s);
    EXPECT_EQ(s.word[0], 0x2b7e1516U);
    EXPECT_EQ(s.word[4], 0xa0fafe17U);
    EXPECT_EQ(s.word[40], 0xd014f9a8U);
    EXPECT_EQ(s.word[43], 0xb6630ca6U);
}

}  // namespace
