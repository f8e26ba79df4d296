#include "cardseal/aes128.h"

#include "cardseal/sbox.h"
#include "cardseal/secure_wipe.h"

namespace cardseal {
namespace {

constexpr uint8_t kRoundConstants[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};

// The working state of a batch: column c of block b is col[4b + c], row 0 in the top byte, so a
// column lines up with a key schedule word.
struct State {
    uint32_t col[kBatchBlocks * 4];
};

uint32_t RotateLeft(uint32_t w, int bits)
{
    return (w << bits) | (w >> (32 - bits));
}

// xtime on the four bytes of w at once: shift each byte and reduce the carried-out bit with 0x1B.
uint32_t Xtime(uint32_t w)
{
    return ((w & 0x7F7F7F7FU) << 1) ^ (((w >> 7) & 0x01010101U) * 0x1B);
}

uint32_t SubWord(uint32_t w)
{
    uint64_t words[kSboxWords] = {w};
    SubstituteBytes(words);
    const uint32_t r = static_cast<uint32_t>(words[0]);
    SecureWipe(words, sizeof words);
    return r;
}

// Pairs of columns make the 64-bit words that the bitsliced S-box takes; the scratch copy is wiped.
template <void (*Substitute)(uint64_t*)>
void SubBytes(State& s)
{
    uint64_t words[kSboxWords];
    #pragma GCC unroll 16
    for (int k = 0; k < kSboxWords; ++k) {
        words[k] = s.col[2 * k] | static_cast<uint64_t>(s.col[2 * k + 1]) << 32;
    }
    Substitute(words);
    #pragma GCC unroll 16
    for (int k = 0; k < kSboxWords; ++k) {
        s.col[2 * k] = static_cast<uint32_t>(words[k]);
        s.col[2 * k + 1] = static_cast<uint32_t>(words[k] >> 32);
    }
    SecureWipe(words, sizeof words);
}

// Row r of column c comes from column c + shift*r (mod 4); shift 1 is ShiftRows, 3 is InvShiftRows.
template <int shift>
void ShiftRows(State& s)
{
    #pragma GCC unroll 16
    for (int b = 0; b < kBatchBlocks; ++b) {
        uint32_t* col = &s.col[4 * b];
        const uint32_t in[4] = {col[0], col[1], col[2], col[3]};
        #pragma GCC unroll 16
        for (int c = 0; c < 4; ++c) {
            uint32_t out = 0;
            #pragma GCC unroll 16
            for (int r = 0; r < 4; ++r) {
                out |= in[(c + shift * r) % 4] & (0xFF000000U >> (8 * r));
            }
            col[c] = out;
        }
    }
}

// Row r of RotateLeft(w, 8k) is row r + k of w, so (2 3 1 1) becomes
// 2(s0 + s1) + s1 + s2 + s3 = xtime(s0 + s1) + s1 + s2 + s3 for every row at once.
uint32_t MixColumn(uint32_t w)
{
    const uint32_t w1 = RotateLeft(w, 8);
    return Xtime(w ^ w1) ^ w1 ^ RotateLeft(w, 16) ^ RotateLeft(w, 24);
}

// (14 11 13 9) = (2 3 1 1) * (5 0 4 0 / 0 5 0 4 / 4 0 5 0 / 0 4 0 5): add 4(s_r + s_(r+2)) first.
uint32_t InvMixColumn(uint32_t w)
{
    return MixColumn(w ^ Xtime(Xtime(w ^ RotateLeft(w, 16))));
}

template <uint32_t (*Mix)(uint32_t)>
void MixColumns(State& s)
{
    #pragma GCC unroll 16
    for (uint32_t& c : s.col) {
        c = Mix(c);
    }
}

void AddRoundKey(State& s, const KeySchedule& schedule, int round)
{
    #pragma GCC unroll 16
    for (int i = 0; i < kBatchBlocks * 4; ++i) {
        s.col[i] ^= schedule.word[4 * round + i % 4];
    }
}

void Load(State& s, const uint8_t* blocks, int count)
{
    for (int i = 0; i < kBatchBlocks * 4; ++i) {
        s.col[i] = 0;
        if (i < count * 4) {
            const uint8_t* p = blocks + 4 * i;
            s.col[i] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
        }
    }
}

void Store(const State& s, uint8_t* blocks, int count)
{
    for (int i = 0; i < count * 4; ++i) {
        for (int r = 0; r < 4; ++r) {
            blocks[4 * i + r] = static_cast<uint8_t>(s.col[i] >> (24 - 8 * r));
        }
    }
}

void Encrypt(State& s, const KeySchedule& schedule)
{
    AddRoundKey(s, schedule, 0);
    for (int round = 1; round <= 10; ++round) {
        SubBytes<SubstituteBytes>(s);
        ShiftRows<1>(s);
        if (round < 10) {
            MixColumns<MixColumn>(s);
        }
        AddRoundKey(s, schedule, round);
    }
}

void Decrypt(State& s, const KeySchedule& schedule)
{
    AddRoundKey(s, schedule, 10);
    for (int round = 9; round >= 0; --round) {
        ShiftRows<3>(s);
        SubBytes<SubstituteBytesInverse>(s);
        AddRoundKey(s, schedule, round);
        if (round > 0) {
            MixColumns<InvMixColumn>(s);
        }
    }
}

}  // namespace

void ExpandKey(const uint8_t key[kKeyBytes], KeySchedule& schedule)
{
    uint32_t* w = schedule.word;
    for (int i = 0; i < 4; ++i) {
        w[i] = uint32_t{key[4 * i]} << 24 | uint32_t{key[4 * i + 1]} << 16 | uint32_t{key[4 * i + 2]} << 8 | key[4 * i + 3];
    }
    for (int i = 4; i < 44; ++i) {
        uint32_t temp = w[i - 1];
        if (i % 4 == 0) {
            temp = SubWord(RotateLeft(temp, 8)) ^ uint32_t{kRoundConstants[i / 4 - 1]} << 24;
        }
        w[i] = w[i - 4] ^ temp;
    }
}

void CipherBlocks(Direction direction, const KeySchedule& schedule, uint8_t* blocks, int count)
{
    State s;
    Load(s, blocks, count);
    if (direction == Direction::Encrypt) {
        Encrypt(s, schedule);
    } else {
        Decrypt(s, schedule);
    }
    Store(s, blocks, count);
    SecureWipe(&s, sizeof s);
}

}  // namespace cardseal
